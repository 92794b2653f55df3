// The logger from many threads at once: the repeat limit counted exactly, what the left-out line
// says, and whole lines across rotations.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "diagnostics/log.h"
#include "diagnostics_test_support.h"
#include "tray_test_support.h"

namespace {

using diagnostics_test::FileExists;
using diagnostics_test::ReadLogLines;
using tray_test::TempFolder;

constexpr int kThreads = 8;

// The text after "<time> <LEVEL> ".
std::string TextOf(const std::string& line) {
  const size_t level_end = line.find(' ', kLogTimeLength + 1);
  return level_end == std::string::npos ? std::string() : line.substr(level_end + 1);
}

// Runs `body` on kThreads threads that all start together, once every one of them exists:
// starting a thread takes Wine longer than many a body.
void RunThreads(const std::function<void(int)>& body) {
  const UniqueKernelHandle go(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(go);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&body, &go, t] {
      (void)::WaitForSingleObject(go.get(), INFINITE);
      body(t);
    });
  }
  ASSERT_TRUE(::SetEvent(go.get()));
  for (std::thread& thread : threads) {
    thread.join();
  }
}

TEST(DiagnosticsLoggerTest, CountsAFloodFromManyThreadsExactly) {
  TempFolder folder;
  Logger log(folder / L"tovarin-1.log", LogFile::Mode::kRotating);
  constexpr int kPerThread = 20000;
  RunThreads([&log](int t) {
    for (int i = 0; i < kPerThread; ++i) {
      log.Write(LogLevel::kWarning, "hand-over-refused",
                {{"bytes", t * kPerThread + i}, {"reason", "malformed"}});
    }
  });
  log.Write(LogLevel::kInfo, "other", {});
  log.WriteLeftOut();

  const std::vector<std::string> lines = ReadLogLines(log.path());
  ASSERT_EQ(lines.size(), RepeatLimiter::kBurst + 2);
  for (size_t i = 0; i < RepeatLimiter::kBurst; ++i) {
    EXPECT_EQ(TextOf(lines[i]).rfind("hand-over-refused bytes=", 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].substr(kLogTimeLength, 6), " WARN ") << lines[i];
  }
  EXPECT_EQ(TextOf(lines[RepeatLimiter::kBurst]), "other");
  EXPECT_EQ(TextOf(lines.back()),
            "left-out count=" + std::to_string(kThreads * kPerThread - RepeatLimiter::kBurst) +
                " of: hand-over-refused reason=malformed");
}

TEST(DiagnosticsLoggerTest, UnbufferedLinesFromManyThreadsStayWholeAcrossRotations) {
  TempFolder folder;
  Logger log(folder / L"tovarin-2.log", LogFile::Mode::kRotating);
  constexpr int kPerThread = 4500;
  RunThreads([&log](int t) {
    for (int i = 0; i < kPerThread; ++i) {
      std::string line =
          "2026-01-01T00:00:00.000Z INFO t" + std::to_string(t) + " " + std::to_string(i) + " ";
      line.resize(98, '.');
      log.WriteUnbuffered(line + "\r\n");
    }
  });

  std::set<std::string> seen;
  for (int generation = LogFile::kKeptFiles - 1; generation >= 0; --generation) {
    const std::wstring path = RotatedLogPath(log.path(), generation);
    for (const std::string& line : ReadLogLines(path)) {
      ASSERT_EQ(line.size(), 98u) << line;
      ASSERT_TRUE(seen.insert(line).second) << "twice: " << line;
    }
  }
  EXPECT_FALSE(FileExists(RotatedLogPath(log.path(), 3)));
  // 3.4 MB went in; the files keep what their bound allows, and no less than two full ones.
  EXPECT_GT(seen.size(), 2 * LogFile::kMaxBytes / 100);
}

}  // namespace
