#include "bridge/url_opener.h"

#include <windows.h>

#include <shellapi.h>

#include <string_view>

#include "bridge/desktop_bridge.h"

namespace {

char FoldAsciiCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `prefix` is lower case; the link must go on after it.
bool StartsWithPrefixAndMore(const std::string& link, std::string_view prefix) {
  if (link.size() <= prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldAsciiCase(link[i]) != prefix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsHttpUrl(const std::string& link) {
  return StartsWithPrefixAndMore(link, "http://") || StartsWithPrefixAndMore(link, "https://");
}

bool DesktopBridge::OpenUrl(const std::wstring& link) {
  const HINSTANCE outcome =
      ::ShellExecuteW(window_, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Not a real handle: a number above 32 means success.
  return reinterpret_cast<INT_PTR>(outcome) > 32;
}
