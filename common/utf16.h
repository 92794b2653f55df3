// Lenient conversions between UTF-8 and UTF-16 without Windows: the channel
// speaks UTF-8, the Win32 side UTF-16. Nothing is refused: each maximal
// ill-formed part of the UTF-8 (a stray byte, or the longest start of a
// sequence that cannot go on) becomes one U+FFFD, as the Unicode Standard
// recommends and as the application's own lenient decoder does; an unpaired
// surrogate becomes U+FFFD in UTF-8. Embedded NULs are characters like any
// other.
#ifndef COMMON_UTF16_H_
#define COMMON_UTF16_H_

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

#endif  // COMMON_UTF16_H_
