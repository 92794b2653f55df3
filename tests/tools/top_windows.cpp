// Finds the top-level windows of a class in every process, or closes one, for tests of programs
// started without the probe (an installed host):
//
//   top_windows.exe <class>          one line per window: "0xHWND <process id> visible=0|1"
//   top_windows.exe --close <0xHWND> posts WM_CLOSE to that window
//
// Exit codes: 0 done, 2 bad usage, 3 the post failed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kUsageError = 2;
constexpr int kPostFailed = 3;

BOOL CALLBACK PrintIfOfClass(HWND window, LPARAM class_param) {
  const auto* wanted = reinterpret_cast<const std::wstring*>(class_param);
  wchar_t name[256] = {};
  if (GetClassNameW(window, name, 256) == 0 || *wanted != name) {
    return TRUE;
  }
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  std::printf("0x%llx %lu visible=%d\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)),
              static_cast<unsigned long>(process_id), IsWindowVisible(window) ? 1 : 0);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"--close") == 0) {
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(argv[2], &end, 16);
    if (end == argv[2] || *end != L'\0') {
      return kUsageError;
    }
    const HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
    return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : kPostFailed;
  }
  if (argc != 2) {
    return kUsageError;
  }
  const std::wstring wanted = argv[1];
  // The callback never stops the enumeration, so its result says nothing.
  (void)EnumWindows(PrintIfOfClass, reinterpret_cast<LPARAM>(&wanted));
  return 0;
}
