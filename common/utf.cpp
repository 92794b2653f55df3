#include "common/utf.h"

#include <windows.h>

std::wstring ToUtf16(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int source_length = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), source_length, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring result(static_cast<size_t>(length), L'\0');
  // The same source into a buffer of the measured size cannot convert shorter.
  (void)::MultiByteToWideChar(CP_UTF8, 0, text.data(), source_length, result.data(), length);
  return result;
}

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int source_length = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), source_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return {};
  }
  std::string result(static_cast<size_t>(length), '\0');
  (void)::WideCharToMultiByte(CP_UTF8, 0, text.data(), source_length, result.data(), length,
                              nullptr, nullptr);
  return result;
}
