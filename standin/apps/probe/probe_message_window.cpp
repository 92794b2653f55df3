/*
 * Gives the probe a message-only window that turns socket readiness into calls on a sink. Create
 * registers the class for this module and stores the sink in the window's user data. Watch then
 * has Winsock post kSocketNotification to that window, so Watch fails until Create has succeeded.
 * WindowProc hands each notification to the sink and leaves every other message to the default
 * procedure.
 */
#include "probe_message_window.h"

#include <utility>

// The linker places this symbol at the module's base, so its address is this library's instance
// handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace probe {

namespace {

constexpr wchar_t kWindowClass[] = L"TOVARIN_PROBE_SOCKET_WINDOW";
constexpr UINT kSocketNotification = WM_APP + 1;

HINSTANCE ThisModule() {
  return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

bool RegisterWindowClass(WNDPROC window_proc) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = ThisModule();
  window_class.lpszClassName = kWindowClass;
  // A second registration fails with ERROR_CLASS_ALREADY_EXISTS, which counts as success so that
  // later windows reuse the class.
  return ::RegisterClassExW(&window_class) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool MessageWindow::Create(SocketEventSink* sink) {
  Destroy();
  if (!RegisterWindowClass(&WindowProc)) {
    return false;
  }
  hwnd_ = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            ThisModule(), nullptr);
  if (hwnd_ == nullptr) {
    return false;
  }
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(sink));
  return true;
}

bool MessageWindow::Watch(SOCKET socket) {
  return hwnd_ != nullptr &&
         ::WSAAsyncSelect(socket, hwnd_, kSocketNotification, FD_READ | FD_CLOSE) == 0;
}

void MessageWindow::Destroy() {
  if (HWND hwnd = std::exchange(hwnd_, nullptr)) {
    // A window of this thread that is still alive is always destroyable.
    (void)::DestroyWindow(hwnd);
  }
}

LRESULT CALLBACK MessageWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kSocketNotification) {
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }
  auto* sink = reinterpret_cast<SocketEventSink*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (sink != nullptr) {
    // The sink may end the probe, and this window with it: nothing here
    // touches either afterwards.
    sink->OnSocketEvent(static_cast<SOCKET>(wparam), WSAGETSELECTEVENT(lparam),
                        WSAGETSELECTERROR(lparam));
  }
  return 0;
}

}  // namespace probe
