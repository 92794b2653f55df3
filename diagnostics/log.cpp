#include "diagnostics/log.h"

#include <atomic>
#include <utility>
#include <vector>

#include "diagnostics/locations.h"

namespace {

// How long a crashing process waits for the log's lock before writing without it.
constexpr int kCrashLockTries = 50;
constexpr DWORD kCrashLockRetryMs = 10;

// Never freed: a crash while the process ends may still write to it.
std::atomic<Logger*> process_log{nullptr};

class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveLock() { ::ReleaseSRWLockExclusive(&lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK& lock_;
};

SYSTEMTIME UtcNow() {
  SYSTEMTIME now;
  ::GetSystemTime(&now);
  return now;
}

}  // namespace

Logger::Logger(std::wstring path, LogFile::Mode mode) : file_(std::move(path), mode) {}

void Logger::Write(LogLevel level, LogLiteral event, std::initializer_list<LogField> fields) {
  const std::string key = LogRepeatKey(event, fields);
  const std::string text = FormatLogEvent(event, fields);
  const uint64_t now = ::GetTickCount64();
  ExclusiveLock hold(lock_);
  WriteLeftOutLocked(limiter_.TakePassed(now));
  if (limiter_.Admit(key, now)) {
    WriteLineLocked(level, text);
  }
}

void Logger::WriteLeftOut() {
  ExclusiveLock hold(lock_);
  WriteLeftOutLocked(limiter_.TakeAll());
}

void Logger::WriteUnbuffered(std::string_view line) {
  for (int tries = 0; tries < kCrashLockTries; ++tries) {
    if (::TryAcquireSRWLockExclusive(&lock_)) {
      (void)file_.Append(line);
      ::ReleaseSRWLockExclusive(&lock_);
      return;
    }
    ::Sleep(kCrashLockRetryMs);
  }
  (void)file_.Append(line);
}

void Logger::WriteLineLocked(LogLevel level, std::string_view text) {
  // A line that cannot be written is dropped: the log never stops the host.
  (void)file_.Append(FormatLogLine(UtcNow(), level, text));
}

void Logger::WriteLeftOutLocked(const std::vector<RepeatLimiter::LeftOut>& left_out) {
  for (const RepeatLimiter::LeftOut& kind : left_out) {
    WriteLineLocked(LogLevel::kWarning,
                    "left-out count=" + std::to_string(kind.count) + " of: " + kind.key);
  }
}

void OpenProcessLog(uint64_t instance_id, LogFile::Mode mode) {
  const std::wstring path = LogFilePath(instance_id);
  if (path.empty()) {
    return;
  }
  // A log replaced by a second call is kept too: another thread may still be writing to it.
  process_log.store(new Logger(path, mode));
}

Logger* ProcessLog() {
  return process_log.load();
}

void LogEvent(LogLevel level, LogLiteral event, std::initializer_list<LogField> fields) {
  if (Logger* log = ProcessLog()) {
    log->Write(level, event, fields);
  }
}

void LogLeftOutCounts() {
  if (Logger* log = ProcessLog()) {
    log->WriteLeftOut();
  }
}

void LogSystemFailure(LogLiteral call, DWORD error) {
  LogEvent(LogLevel::kWarning, "call-failed", {{"call", call}, {"error", error}});
}

void LogComFailure(LogLiteral call, HRESULT result) {
  LogEvent(LogLevel::kWarning, "call-failed",
           {{"call", call}, LogField::Hex32("hresult", static_cast<uint32_t>(result))});
}
