#include "bridge/url_opener.h"

#include <shellapi.h>

#include <string_view>

#include "common/ascii.h"

namespace {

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

std::wstring EscapeLinkForShell(const std::wstring& link) {
  static constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
  std::wstring escaped;
  escaped.reserve(link.size());
  for (const wchar_t c : link) {
    if (c == L'"' || c < 0x20 || c == 0x7f) {
      escaped += L'%';
      escaped += kHexDigits[(c >> 4) & 0xf];
      escaped += kHexDigits[c & 0xf];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool ShellOpenSucceeded(HINSTANCE outcome) {
  // Not a real handle: a number above 32 means success.
  return reinterpret_cast<INT_PTR>(outcome) > 32;
}

bool OpenUrl(HWND owner, const std::wstring& link) {
  const std::wstring escaped = EscapeLinkForShell(link);
  SHELLEXECUTEINFOW open{};
  open.cbSize = sizeof(open);
  // No error box of the shell's own: a link it cannot open is "open_failed",
  // and a box owned by the window would be one more loop under a method call.
  // The shell may still run the thread's messages while it activates the
  // browser (DDE, COM); the window is never destroyed under it.
  open.fMask = SEE_MASK_FLAG_NO_UI;
  open.hwnd = owner;
  open.lpVerb = L"open";
  open.lpFile = escaped.c_str();
  open.nShow = SW_SHOWNORMAL;
  return ::ShellExecuteExW(&open) != FALSE && ShellOpenSucceeded(open.hInstApp);
}
