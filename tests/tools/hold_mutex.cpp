// Holds a named mutex as a running host holds its instance mutex, for tests of what waits for it:
//
//   hold_mutex.exe <mutex name> <release file>
//
// Prints "held" once it owns the mutex, then lets it go and ends when the release file exists.
// Exit codes: 0 released, 2 bad usage, 3 the mutex existed already or could not be created.
#include <windows.h>

#include <cstdio>

#include "common/unique_handle.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kNotHeld = 3;
constexpr DWORD kPollMs = 20;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_mutex.exe <mutex name> <release file>\n");
    return kUsageError;
  }
  UniqueKernelHandle mutex(CreateMutexW(nullptr, TRUE, argv[1]));
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
    return kNotHeld;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) {
    Sleep(kPollMs);
  }
  // As the host does: closing the last handle is what makes the name disappear.
  mutex.reset();
  std::printf("released\n");
  std::fflush(stdout);
  return 0;
}
