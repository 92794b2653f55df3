// Lenient conversions between the channel's UTF-8 and Windows' UTF-16:
// malformed input becomes replacement characters, and embedded NULs are
// converted like any other character.
#ifndef COMMON_UTF_H_
#define COMMON_UTF_H_

#include <string>
#include <string_view>

std::wstring ToUtf16(std::string_view text);
std::string ToUtf8(std::wstring_view text);

#endif  // COMMON_UTF_H_
