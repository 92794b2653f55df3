/*
 * Reads the state of a host's top-level window and sends it messages on the probe's behalf.
 * ReadWindowState gathers visibility, focus, geometry, DPI and the class icon sizes in one pass;
 * IconSize measures an icon through the bitmaps that GetIconInfo hands back. QueryMinTrackSize and
 * SendSettingChange send a message synchronously and return what the window produced, with
 * Utf8ToUtf16 converting the probe's bytes for the latter.
 */
#include "probe_window_queries.h"

#include <climits>
#include <string>

namespace probe {

namespace {

// Empty input, or input longer than MultiByteToWideChar's int length can express, gives an empty
// string, so SendSettingChange then sends a pointer to an empty string rather than lParam 0.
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
  // The second call fills the buffer sized by the first; any other count means the conversion did
  // not complete.
  if (::MultiByteToWideChar(CP_UTF8, 0, text, size, wide.data(), length) != length) {
    return {};
  }
  return wide;
}

// The size of an icon's image, 0 x 0 for no icon.
SIZE IconSize(HICON icon) {
  // GetIconInfo gives the caller new bitmaps, so both are deleted below whether or not reading
  // them succeeds.
  ICONINFO info{};
  if (icon == nullptr || !::GetIconInfo(icon, &info)) {
    return SIZE{};
  }
  BITMAP bitmap{};
  // A colour icon is measured by its colour bitmap; a monochrome one only has the mask.
  const bool read = ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask,
                                 sizeof(bitmap), &bitmap) != 0;
  if (info.hbmColor != nullptr) {
    ::DeleteObject(info.hbmColor);
  }
  ::DeleteObject(info.hbmMask);
  if (!read) {
    return SIZE{};
  }
  // A monochrome icon's mask holds the image and its mask, one above the other.
  return SIZE{bitmap.bmWidth, info.hbmColor != nullptr ? bitmap.bmHeight : bitmap.bmHeight / 2};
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
  // These are the window class's icons, not ones set on the window with WM_SETICON; a class
  // without an icon gives 0 x 0.
  const SIZE icon = IconSize(reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICON)));
  const SIZE small_icon =
      IconSize(reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICONSM)));
  state.icon_width = icon.cx;
  state.icon_height = icon.cy;
  state.small_icon_width = small_icon.cx;
  state.small_icon_height = small_icon.cy;
  return state;
}

POINT QueryMinTrackSize(HWND window) {
  // Whatever the window procedure leaves untouched stays zero in the returned point.
  MINMAXINFO info{};
  ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info.ptMinTrackSize;
}

LRESULT SendSettingChange(HWND window, const Bytes* utf8_text) {
  if (utf8_text == nullptr) {
    return ::SendMessageW(window, WM_SETTINGCHANGE, 0, 0);
  }
  const std::wstring text = Utf8ToUtf16(*utf8_text);
  // SendMessageW returns only after the window has handled the message, so `text` outlives every
  // use of the pointer.
  return ::SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace probe
