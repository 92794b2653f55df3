// The cost of one log line, written in full (time, level, fields, escaping, the repeat limit, the
// size check and one write at the file's end), against the least a program must do for the same
// line: one WriteFile to a file opened for appending. Also the cost of a line that the repeat
// limit holds back. Prints one "name value unit" line per figure for the bench runner.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "diagnostics/log.h"

namespace {

constexpr int kRounds = 200;

double Now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double MedianMicroseconds(std::vector<double> seconds) {
  std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
  return seconds[seconds.size() / 2] * 1e6;
}

std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder, length) + name + std::to_wstring(::GetCurrentProcessId()) + L".log";
}

// A host line of the usual kind: an event with a few fields.
void WriteLine(Logger& log, LogLiteral event, int round) {
  log.Write(LogLevel::kWarning, event,
            {{"call", "Shell_NotifyIconW"}, {"error", 1460}, {"round", round}});
}

}  // namespace

int main() {
  // The repeat limit holds back a kind after a burst: each round writes a burst of several kinds
  // into a fresh log, so that every timed line is written.
  const LogLiteral kinds[] = {"bench-a", "bench-b", "bench-c", "bench-d",
                              "bench-e", "bench-f", "bench-g", "bench-h"};
  const int lines_per_round = static_cast<int>(RepeatLimiter::kBurst * std::size(kinds));
  const std::wstring log_path = TempPath(L"tovarin-log-bench-");
  const std::wstring bare_path = TempPath(L"tovarin-log-bare-");
  std::vector<double> written;
  std::vector<double> bare;
  std::vector<double> held_back;
  std::string sample;
  for (int round = 0; round < kRounds; ++round) {
    (void)::DeleteFileW(log_path.c_str());
    Logger log(log_path, LogFile::Mode::kRotating);
    double start = Now();
    for (size_t burst = 0; burst < RepeatLimiter::kBurst; ++burst) {
      for (const LogLiteral& kind : kinds) {
        WriteLine(log, kind, round);
      }
    }
    written.push_back((Now() - start) / lines_per_round);

    start = Now();
    for (int i = 0; i < lines_per_round; ++i) {
      WriteLine(log, kinds[0], round);
    }
    held_back.push_back((Now() - start) / lines_per_round);

    if (sample.empty()) {
      sample = FormatLogLine(
          SYSTEMTIME{2026, 1, 1, 1, 0, 0, 0, 0}, LogLevel::kWarning,
          FormatLogEvent("bench-a",
                         {{"call", "Shell_NotifyIconW"}, {"error", 1460}, {"round", round}}));
    }
    (void)::DeleteFileW(bare_path.c_str());
    UniqueFile file(::CreateFileW(bare_path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      std::fprintf(stderr, "log_bench: cannot open %ls\n", bare_path.c_str());
      return 1;
    }
    start = Now();
    for (int i = 0; i < lines_per_round; ++i) {
      DWORD count = 0;
      (void)::WriteFile(file.get(), sample.data(), static_cast<DWORD>(sample.size()), &count,
                        nullptr);
    }
    bare.push_back((Now() - start) / lines_per_round);
  }
  (void)::DeleteFileW(log_path.c_str());
  (void)::DeleteFileW(bare_path.c_str());

  std::printf("log_line %.3f us\n", MedianMicroseconds(written));
  std::printf("bare_append %.3f us\n", MedianMicroseconds(bare));
  std::printf("log_line_held_back %.3f us\n", MedianMicroseconds(held_back));
  std::printf("log_line_bytes %zu bytes\n", sample.size());
  return 0;
}
