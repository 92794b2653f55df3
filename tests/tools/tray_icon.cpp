// Tells whether the notification area holds the icon of a window and id, by
// asking the shell to modify nothing on it: the shell refuses for an icon it
// does not know, whichever process asks.
//
//   tray_icon.exe <window handle, decimal> <icon id>
//
// Prints "present" or "absent". Exit codes: 0 answered, 2 bad usage.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tray_icon.exe <window handle> <icon id>\n");
    return 2;
  }
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[1], nullptr, 10)));
  data.uID = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
  std::printf("%s\n", Shell_NotifyIconW(NIM_MODIFY, &data) ? "present" : "absent");
  return 0;
}
