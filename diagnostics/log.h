// The host's log: one line per notable event, safe to write from any thread. The runner opens
// the process's log once; until then (and when it cannot be opened) lines go nowhere.
//
//   LogEvent(LogLevel::kInfo, "start", {{"process", pid}, {"hidden", false}});
//   LogSystemFailure("RegSetValueExW", error);
//   LogComFailure("IFileOpenDialog::Show", result);
//
// Events and field names are literals, values numbers or literals (see LogField): the log
// holds counts and sizes of arguments, links and payloads, never their text.
#ifndef DIAGNOSTICS_LOG_H_
#define DIAGNOSTICS_LOG_H_

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "diagnostics/log_file.h"
#include "diagnostics/log_time.h"
#include "diagnostics/repeat_limiter.h"

class Logger {
 public:
  Logger(std::wstring path, LogFile::Mode mode);

  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  const std::wstring& path() const { return file_.path(); }

  // One line, unless the repeat limit holds back its kind (see RepeatLimiter).
  void Write(LogLevel level, LogLiteral event, std::initializer_list<LogField> fields);

  // Says how many lines each held-back kind left out, windows passed or not: before the last line.
  void WriteLeftOut();

  // For a crashing process: a line of plain ASCII that the caller formatted (time, level and
  // all) into its own buffer. Allocates nothing, and waits only briefly for a lock that the
  // crashed thread may hold: a line that might interleave beats no line.
  void WriteUnbuffered(std::string_view line);

 private:
  void WriteLineLocked(LogLevel level, std::string_view text);
  void WriteLeftOutLocked(const std::vector<RepeatLimiter::LeftOut>& left_out);

  SRWLOCK lock_ = SRWLOCK_INIT;
  LogFile file_;
  RepeatLimiter limiter_;
};

// Opens the process's log for `instance_id` (see locations.h); the running instance rotates it,
// every other start only appends. Call once, before any other thread may write.
void OpenProcessLog(uint64_t instance_id, LogFile::Mode mode);

// The process's log, or null.
Logger* ProcessLog();

void LogEvent(LogLevel level, LogLiteral event, std::initializer_list<LogField> fields = {});

// Writes the counts of the lines the repeat limit held back: before the process's last line.
void LogLeftOutCounts();

// A failed system call whose failure is otherwise swallowed: "call-failed call=<call> error=<n>"
// with GetLastError's value, or "hresult=0x8007...." for a COM call.
void LogSystemFailure(LogLiteral call, DWORD error);
void LogComFailure(LogLiteral call, HRESULT result);

#endif  // DIAGNOSTICS_LOG_H_
