/*
 * Records start-up steps as raw performance-counter readings and later turns them into one log
 * line of microseconds since process creation. MarkStartup stores a reading in a file-level array
 * slot chosen by the mark. LogStartupTimeline reads the counter, its frequency, the precise system
 * time and the process's times in one go, then places each stored reading on the system clock's
 * scale. The array and the `logged` flag are shared file state with no lock, so both functions
 * belong to the main thread.
 */
#include "diagnostics/startup_timeline.h"

#include <windows.h>

#include <cstdint>

#include "diagnostics/log.h"

namespace {

constexpr int kMarkCount = static_cast<int>(StartupMark::kCount);

// A slot still at zero was never marked and is written as "none".
int64_t marks[kMarkCount] = {};
bool logged = false;

// Joins the two 32-bit halves into one count of 100-nanosecond units; dividing a difference by 10
// gives microseconds.
int64_t FileTimeUnits(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

}  // namespace

void MarkStartup(StartupMark mark) {
  LARGE_INTEGER now;
  // Never fails on any supported system.
  (void)::QueryPerformanceCounter(&now);
  marks[static_cast<int>(mark)] = now.QuadPart;
}

void LogStartupTimeline() {
  if (logged) {
    return;
  }
  // Set before GetProcessTimes is tried, so a failure is logged once and never retried.
  logged = true;
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  (void)::QueryPerformanceCounter(&counter);
  (void)::QueryPerformanceFrequency(&frequency);
  FILETIME now;
  ::GetSystemTimePreciseAsFileTime(&now);
  FILETIME creation;
  FILETIME exit;
  FILETIME kernel;
  FILETIME user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user)) {
    LogSystemFailure("GetProcessTimes", ::GetLastError());
    return;
  }
  // The counter's "now" is the clock's "now": each mark lies as far before it as the counter says.
  const int64_t now_us = (FileTimeUnits(now) - FileTimeUnits(creation)) / 10;
  const auto field = [&](LogLiteral name, StartupMark mark) {
    const int64_t value = marks[static_cast<int>(mark)];
    if (value == 0) {
      return LogField(name, LogLiteral("none"));
    }
    // Counter ticks before now become microseconds and are taken off now_us. With a frequency of
    // 10000000, a mark 1000000 ticks old and now_us 152400, this gives 152400 - 100000 = 52400.
    // Multiplying before dividing keeps the fraction of a second.
    return LogField(name, now_us - (counter.QuadPart - value) * 1000000 / frequency.QuadPart);
  };
  // Kernel plus user CPU time, also in 100-nanosecond units, so it is divided by 10 to give
  // microseconds.
  const int64_t cpu_us = (FileTimeUnits(kernel) + FileTimeUnits(user)) / 10;
  LogEvent(LogLevel::kInfo, "timeline",
           {field("entry", StartupMark::kEntry),
            field("console", StartupMark::kConsole),
            field("command-line", StartupMark::kCommandLine),
            field("crash-handling", StartupMark::kCrashHandling),
            field("instance", StartupMark::kInstance),
            field("com", StartupMark::kCom),
            field("log", StartupMark::kLogOpened),
            field("engine-library", StartupMark::kEngineLibrary),
            field("hand-over-window", StartupMark::kHandOverWindow),
            field("placement", StartupMark::kPlacement),
            field("native-window", StartupMark::kNativeWindow),
            field("window", StartupMark::kWindowCreated),
            field("crash-reporter", StartupMark::kCrashReporter),
            field("engine", StartupMark::kEngineCreated),
            field("plugins", StartupMark::kPluginsRegistered),
            field("parts", StartupMark::kPartsCreated),
            field("first-frame", StartupMark::kFirstFrame),
            field("shown", StartupMark::kShown),
            {"cpu", cpu_us}});
}
