// Prints how many icons Wine's notification area shows, in decimal: the
// visible icon windows inside its own "Wine System Tray" window (0 when that
// window does not exist: explorer closes it with its last icon).
//
//   tray_icons.exe
//
// Exit codes: 0 printed, 2 bad usage.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** /*argv*/) {
  if (argc != 1) {
    return 2;
  }
  int count = 0;
  const HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
  if (tray != nullptr) {
    for (HWND icon = FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr); icon != nullptr;
         icon = FindWindowExW(tray, icon, L"__winex11_tray_icon", nullptr)) {
      count += IsWindowVisible(icon) ? 1 : 0;
    }
  }
  std::printf("%d\n", count);
  return 0;
}
