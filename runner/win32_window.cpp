#include "runner/win32_window.h"

#include <dwmapi.h>
#include <flutter_windows.h>
#include <utility>

#include "common/unique_handle.h"
#include "common/window_geometry.h"
#include "diagnostics/startup_timeline.h"
#include "runner/message_loop.h"

namespace {

constexpr wchar_t kWindowClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";
constexpr int kAppIconResource = 101;
constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";
// Not declared by every SDK's dwmapi.h.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

int live_window_count = 0;

// The application's icon at the size of two system metrics. Shared, as
// LoadIconW's are: the system keeps one copy and frees it with the module. A
// missing icon leaves the class with the default one.
HICON LoadAppIcon(HINSTANCE module, int width_metric, int height_metric) {
  return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON,
                                         ::GetSystemMetrics(width_metric),
                                         ::GetSystemMetrics(height_metric), LR_SHARED));
}

// Registers the window class on first use and unregisters it when the last
// window object is gone.
class WindowClass {
 public:
  static WindowClass& Get() {
    // Never freed: it must outlive every window object.
    static WindowClass* instance = new WindowClass();
    return *instance;
  }

  const wchar_t* Name() {
    if (!registered_) {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof(window_class);
      window_class.style = CS_HREDRAW | CS_VREDRAW;
      window_class.lpfnWndProc = Win32Window::WindowProc;
      window_class.hInstance = ::GetModuleHandleW(nullptr);
      // Both sizes from the icon group's own images. Without a small icon the
      // class makes one by loading the resource once more, which costs Wine
      // several times what loading that size here does.
      window_class.hIcon = LoadAppIcon(window_class.hInstance, SM_CXICON, SM_CYICON);
      window_class.hIconSm = LoadAppIcon(window_class.hInstance, SM_CXSMICON, SM_CYSMICON);
      window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      window_class.lpszClassName = kWindowClassName;
      // A failed registration shows as a failing CreateWindowExW.
      (void)::RegisterClassExW(&window_class);
      registered_ = true;
    }
    return kWindowClassName;
  }

  void Unregister() {
    (void)::UnregisterClassW(kWindowClassName, nullptr);
    registered_ = false;
  }

 private:
  bool registered_ = false;
};

// Scales the non-client area with the DPI; looked up at run time because
// older systems lack it.
void EnableNonClientDpiScalingIfPresent(HWND window) {
  UniqueHModule user32(::LoadLibraryA("User32.dll"));
  if (!user32) {
    return;
  }
  using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
  auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
      reinterpret_cast<void*>(::GetProcAddress(user32.get(), "EnableNonClientDpiScaling")));
  if (enable != nullptr) {
    (void)enable(window);
  }
}

void FillClientWithContent(HWND parent, HWND content) {
  RECT client;
  if (!::GetClientRect(parent, &client)) {
    // The parent is gone; there is no area to fill.
    return;
  }
  // A content window that cannot be moved keeps its old place; nothing better
  // can be done from here.
  (void)::MoveWindow(content, client.left, client.top, client.right - client.left,
                     client.bottom - client.top, TRUE);
}

void UnregisterClassIfLastWindow() {
  if (live_window_count == 0) {
    WindowClass::Get().Unregister();
  }
}

}  // namespace

void ApplyTitleBarTheme(HWND window) {
  DWORD light = 0;
  DWORD size = sizeof(light);
  if (::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD,
                     nullptr, &light, &size) != ERROR_SUCCESS) {
    return;
  }
  BOOL dark = light == 0 ? TRUE : FALSE;
  (void)::DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
}

Win32Window::Win32Window() {
  ++live_window_count;
}

Win32Window::~Win32Window() {
  --live_window_count;
  if (handle_ != nullptr) {
    // A derived class that wanted its own teardown has destroyed the window in
    // its destructor already. What is left is unbound first, so that no message
    // reaches the handler of an object being destroyed.
    (void)::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    (void)::DestroyWindow(std::exchange(handle_, nullptr));
  }
  UnregisterClassIfLastWindow();
}

bool Win32Window::Create(const std::wstring& title, const Point& origin, const Size& size) {
  Destroy();
  const wchar_t* class_name = WindowClass::Get().Name();

  HMONITOR monitor = ::MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  const UINT dpi = FlutterDesktopGetDpiForMonitor(monitor);

  HWND window = ::CreateWindowExW(0, class_name, title.c_str(), WS_OVERLAPPEDWINDOW,
                                  ScaleToDpi(origin.x, dpi), ScaleToDpi(origin.y, dpi),
                                  ScaleToDpi(size.width, dpi), ScaleToDpi(size.height, dpi),
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  if (window == nullptr) {
    return false;
  }
  MarkStartup(StartupMark::kNativeWindow);
  ApplyTitleBarTheme(window);
  return OnCreated();
}

bool Win32Window::Show() {
  return ::ShowWindow(handle_, SW_SHOWNORMAL) != 0;
}

void Win32Window::Destroy() {
  if (handle_ != nullptr) {
    // WM_DESTROY runs OnDestroying and WM_NCDESTROY unbinds this object; a
    // failure means the window is already gone.
    (void)::DestroyWindow(handle_);
  }
}

void Win32Window::SetQuitWhenDestroyed(bool quit_when_destroyed) {
  quit_when_destroyed_ = quit_when_destroyed;
}

HWND Win32Window::Handle() const {
  return handle_;
}

RECT Win32Window::ClientArea() const {
  RECT client{};
  if (!::GetClientRect(handle_, &client)) {
    // No window, no area: the empty rectangle.
    return RECT{};
  }
  return client;
}

void Win32Window::SetContent(HWND content) {
  content_ = content;
  // Failures here leave the content where it was; the next WM_SIZE and
  // WM_ACTIVATE try again.
  (void)::SetParent(content, handle_);
  FillClientWithContent(handle_, content);
  // The content takes the keyboard focus whenever the window is activated
  // (WM_ACTIVATE). Focusing it here would activate a window that is not
  // shown yet: work on the way to the first frame, and nothing for a start
  // that stays hidden.
  if (::GetActiveWindow() == handle_) {
    (void)::SetFocus(content_);
  }
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window,
                                         UINT message,
                                         WPARAM wparam,
                                         LPARAM lparam) noexcept {
  // A message sent from outside runs here without a dispatch of the loop:
  // what it closes goes when it has returned.
  const HostFrame frame;
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    // The previous value is 0 on a new window; SetWindowLongPtrW's result
    // tells nothing more.
    (void)::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    EnableNonClientDpiScalingIfPresent(window);
    self->handle_ = window;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY && self != nullptr) {
    // The last message of the window: unbind it, so that nothing reaches
    // the object through a stale pointer afterwards.
    (void)::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  if (self != nullptr) {
    return self->HandleMessage(window, message, wparam, lparam);
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window,
                                   UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam) noexcept {
  switch (message) {
    case WM_DESTROY:
      OnDestroying();
      if (quit_when_destroyed_) {
        ::PostQuitMessage(0);
      }
      return 0;
    case WM_SIZE:
      if (content_ != nullptr) {
        FillClientWithContent(window, content_);
      }
      return 0;
    case WM_ACTIVATE:
      if (content_ != nullptr) {
        (void)::SetFocus(content_);
      }
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // A window that cannot move keeps its old size; the next DPI change
      // tries again.
      (void)::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplyTitleBarTheme(window);
      return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::OnCreated() {
  return true;
}

void Win32Window::OnDestroying() {}
