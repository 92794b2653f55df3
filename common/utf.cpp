#include "common/utf.h"

#include "common/utf16.h"

// A wide character is one UTF-16 unit on Windows, the only target of these.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 here");

std::wstring ToUtf16(std::string_view text) {
  return AsWide(Utf8ToUtf16(text));
}

std::string ToUtf8(std::wstring_view text) {
  return Utf16ToUtf8(AsUtf16(text));
}

std::wstring AsWide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::u16string AsUtf16(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}
