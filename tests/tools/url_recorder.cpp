// Stands in for the browser: registered as the open command of a link scheme,
// it appends the link it was given to a log file and ends.
//
//   url_recorder.exe <log file> <link>
//
// The link is written as UTF-8 followed by "\n". Exit codes: 0 written, 2 bad
// usage, 3 the log could not be written.
#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "common/utf.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kWriteError = 3;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    return kUsageError;
  }
  // Appending keeps every link when several openings overlap.
  UniqueFile log(CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log) {
    return kWriteError;
  }
  const std::string line = ToUtf8(argv[2]) + "\n";
  DWORD written = 0;
  if (!WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size()) {
    return kWriteError;
  }
  return 0;
}
