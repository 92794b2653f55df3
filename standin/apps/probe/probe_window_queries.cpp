#include "probe_window_queries.h"

#include <climits>
#include <string>

namespace probe {

namespace {

std::wstring Utf8ToUtf16(const Bytes& bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) {
    return {};
  }
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  // No MB_ERR_INVALID_CHARS: malformed input becomes U+FFFD, so that a test
  // can still send it.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, size, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, 0, text, size, wide.data(), length) != length) {
    return {};
  }
  return wide;
}

}  // namespace

HWND TopLevelOf(HWND view) {
  return view == nullptr ? nullptr : ::GetAncestor(view, GA_ROOT);
}

WindowState ReadWindowState(HWND window) {
  WindowState state;
  state.visible = ::IsWindowVisible(window) != FALSE;
  state.iconic = ::IsIconic(window) != FALSE;
  state.foreground = ::GetForegroundWindow() == window;
  RECT rect{};
  if (::GetWindowRect(window, &rect)) {
    state.left = rect.left;
    state.top = rect.top;
    state.right = rect.right;
    state.bottom = rect.bottom;
  }
  RECT client{};
  if (::GetClientRect(window, &client)) {
    state.client_width = client.right - client.left;
    state.client_height = client.bottom - client.top;
  }
  state.dpi = ::GetDpiForWindow(window);
  return state;
}

POINT QueryMinTrackSize(HWND window) {
  MINMAXINFO info{};
  ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info.ptMinTrackSize;
}

LRESULT SendSettingChange(HWND window, const Bytes* utf8_text) {
  if (utf8_text == nullptr) {
    return ::SendMessageW(window, WM_SETTINGCHANGE, 0, 0);
  }
  const std::wstring text = Utf8ToUtf16(*utf8_text);
  return ::SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace probe
