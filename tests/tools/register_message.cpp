// Prints the id that RegisterWindowMessageW gives its argument, in decimal:
// registered ids are shared by every process of the window station, so a test
// can post a host's registered message with the right number.
//
//   register_message.exe <name>
//
// Exit codes: 0 printed, 2 bad usage, 3 the registration failed.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    return 2;
  }
  const UINT id = RegisterWindowMessageW(argv[1]);
  if (id == 0) {
    return 3;
  }
  std::printf("%u\n", id);
  return 0;
}
