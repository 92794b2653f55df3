// The lenient conversions of common/utf16.h for Windows' wide strings, and
// the wide string of a UTF-16 one, for the Win32 calls.
#ifndef COMMON_UTF_H_
#define COMMON_UTF_H_

#include <string>
#include <string_view>

std::wstring ToUtf16(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// The same UTF-16 units as a wide string, and back.
std::wstring AsWide(std::u16string_view text);
std::u16string AsUtf16(std::wstring_view text);

#endif  // COMMON_UTF_H_
