// One instance's log file on disk. Every line goes out in one write at the file's end, with no
// buffer held across lines. The running instance keeps the file bounded: before a line would
// take it past kMaxBytes it becomes "<name>.1.log" (the older one "<name>.2.log") and a new file
// starts, so at most kKeptFiles remain. A second start only appends: it shares the file with the
// running instance and never rotates it, and drops its line when the file is full.
#ifndef DIAGNOSTICS_LOG_FILE_H_
#define DIAGNOSTICS_LOG_FILE_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/unique_handle.h"

// "C:\...\tovarin-7.log" with generation 1 is "C:\...\tovarin-7.1.log"; generation 0 is the
// path itself.
std::wstring RotatedLogPath(const std::wstring& path, int generation);

class LogFile {
 public:
  static constexpr uint64_t kMaxBytes = uint64_t{1024} * 1024;
  static constexpr int kKeptFiles = 3;

  enum class Mode { kRotating, kAppendOnly };

  // Opens (or creates) the file; its folder must exist. A file that cannot be opened leaves the
  // log closed, and every write is dropped.
  LogFile(std::wstring path, Mode mode);

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool is_open() const { return static_cast<bool>(file_); }
  const std::wstring& path() const { return path_; }

  // Writes `line` whole, or not at all: false when it was dropped (the log is closed, the line
  // alone is over kMaxBytes, the file is full and this is a second start, or a rotation that it
  // needed failed; the next line tries again). Not synchronised: the caller serialises writes
  // within the process.
  bool Append(std::string_view line);

 private:
  bool Rotate();
  void Open();

  std::wstring path_;
  // Precomputed, so that a rotation in a crashing process builds no strings.
  std::wstring older_paths_[kKeptFiles - 1];
  Mode mode_;
  UniqueFile file_;
};

#endif  // DIAGNOSTICS_LOG_FILE_H_
