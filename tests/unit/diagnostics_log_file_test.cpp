// The log file on disk: rotation at its size bound with three files kept, whole lines only, a
// second start that appends without rotating, and a rotation while another handle is open.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/log_file.h"
#include "diagnostics_test_support.h"
#include "tray_test_support.h"

namespace {

using diagnostics_test::FileExists;
using diagnostics_test::ReadFileText;
using diagnostics_test::ReadLogLines;
using tray_test::TempFolder;

// "line <n> " padded with dots to 100 bytes, with its end.
std::string NumberedLine(int n) {
  // "line n " is padded to 98 bytes, and CRLF brings it to 100. A five-digit n, or -1, still fits.
  std::string line = "line " + std::to_string(n) + " ";
  line.resize(98, '.');
  return line + "\r\n";
}

TEST(DiagnosticsLogFileTest, NamesRotatedFilesBeforeTheExtension) {
  // Generation 0 is the path itself. A number goes before the last extension, or at the end when
  // there is none.
  EXPECT_EQ(RotatedLogPath(L"C:\\l\\tovarin-7.log", 0), L"C:\\l\\tovarin-7.log");
  EXPECT_EQ(RotatedLogPath(L"C:\\l\\tovarin-7.log", 1), L"C:\\l\\tovarin-7.1.log");
  EXPECT_EQ(RotatedLogPath(L"C:\\l\\tovarin-7.log", 2), L"C:\\l\\tovarin-7.2.log");
  EXPECT_EQ(RotatedLogPath(L"C:\\l\\log", 1), L"C:\\l\\log.1");
}

TEST(DiagnosticsLogFileTest, ThreeMebibytesOfLinesLeaveThreeFilesOfAtMostOneMebibyte) {
  TempFolder folder;
  const std::wstring path = folder / L"tovarin-1.log";
  // Three files' worth of 100-byte lines plus 100 more, so rotation must have dropped the oldest
  // lines.
  const int count = static_cast<int>(3 * LogFile::kMaxBytes / 100) + 100;
  {
    // Closing the file at the end of the scope comes before the reads below.
    LogFile file(path, LogFile::Mode::kRotating);
    ASSERT_TRUE(file.is_open());
    for (int n = 0; n < count; ++n) {
      ASSERT_TRUE(file.Append(NumberedLine(n))) << n;
    }
  }
  // No generation beyond the third is kept.
  EXPECT_FALSE(FileExists(RotatedLogPath(path, 3)));

  // Oldest first, the kept lines run without a gap up to the last one written.
  std::vector<std::string> kept;
  // Generation kKeptFiles - 1 is the oldest, so reading down to 0 gives the lines in the order
  // written.
  for (int generation = LogFile::kKeptFiles - 1; generation >= 0; --generation) {
    const std::string text = ReadFileText(RotatedLogPath(path, generation));
    EXPECT_LE(text.size(), LogFile::kMaxBytes) << generation;
    EXPECT_GT(text.size(), 0u) << generation;
    for (std::string& line : ReadLogLines(RotatedLogPath(path, generation))) {
      kept.push_back(std::move(line));
    }
  }
  // More than two files' worth of lines must survive.
  ASSERT_GT(kept.size(), 2 * LogFile::kMaxBytes / 100);
  // The kept lines must be the last ones written. A gap, a lost line or a torn line shifts some
  // index and fails.
  const int first = count - static_cast<int>(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(kept[i] + "\r\n", NumberedLine(first + static_cast<int>(i)));
  }
}

TEST(DiagnosticsLogFileTest, ASecondStartAppendsWithoutRotatingAndLeavesAFullFileAsItIs) {
  TempFolder folder;
  const std::wstring path = folder / L"tovarin-2.log";
  {
    LogFile running(path, LogFile::Mode::kRotating);
    // The file ends 248 bytes below the bound: kMaxBytes - 250 dots plus CRLF.
    ASSERT_TRUE(running.Append(std::string(LogFile::kMaxBytes - 250, '.') + "\r\n"));
  }
  const size_t before = ReadFileText(path).size();
  LogFile second(path, LogFile::Mode::kAppendOnly);
  ASSERT_TRUE(second.Append(NumberedLine(1)));
  ASSERT_TRUE(second.Append(NumberedLine(2)));
  // Two lines (200 bytes) fit in the 248 left. A third would pass the bound, and append-only mode
  // refuses it rather than rotate.
  EXPECT_FALSE(second.Append(NumberedLine(3)));
  // Append-only mode made no rotated file.
  EXPECT_FALSE(FileExists(RotatedLogPath(path, 1)));
  const std::string text = ReadFileText(path);
  EXPECT_EQ(text.size(), before + 200);
  EXPECT_EQ(text.substr(before), NumberedLine(1) + NumberedLine(2));

  // The running instance's next line rotates it.
  LogFile running(path, LogFile::Mode::kRotating);
  ASSERT_TRUE(running.Append(NumberedLine(4)));
  EXPECT_EQ(ReadFileText(RotatedLogPath(path, 1)), text);
  EXPECT_EQ(ReadFileText(path), NumberedLine(4));
}

TEST(DiagnosticsLogFileTest, RotatesWhileASecondStartHoldsTheFile) {
  TempFolder folder;
  const std::wstring path = folder / L"tovarin-3.log";
  LogFile running(path, LogFile::Mode::kRotating);
  // Both handles stay open on the same path, and rotation must still succeed.
  LogFile second(path, LogFile::Mode::kAppendOnly);
  ASSERT_TRUE(second.Append(NumberedLine(-1)));
  int n = 0;
  while (!FileExists(RotatedLogPath(path, 1))) {
    ASSERT_TRUE(running.Append(NumberedLine(n++))) << n;
    ASSERT_LT(n, 20000) << "never rotated";
  }
  const std::string rotated = ReadFileText(RotatedLogPath(path, 1));
  // The second handle's line was written first, so it opens the rotated file.
  EXPECT_EQ(rotated.substr(0, 100), NumberedLine(-1));
  // The loop stops at the first append that rotated, so that line is alone in the new file.
  EXPECT_EQ(ReadFileText(path), NumberedLine(n - 1));
}

TEST(DiagnosticsLogFileTest, DropsWhatCannotBeWritten) {
  TempFolder folder;
  // With no parent folder the file cannot open, and every append returns false.
  LogFile missing_folder(folder / L"missing\\tovarin-4.log", LogFile::Mode::kRotating);
  EXPECT_FALSE(missing_folder.is_open());
  EXPECT_FALSE(missing_folder.Append("a\r\n"));

  LogFile file(folder / L"tovarin-4.log", LogFile::Mode::kRotating);
  // A single line larger than the bound is refused outright. The file stays usable and holds only
  // the later line.
  EXPECT_FALSE(file.Append(std::string(LogFile::kMaxBytes + 1, 'x')));
  EXPECT_TRUE(file.Append("a\r\n"));
  EXPECT_EQ(ReadFileText(file.path()), "a\r\n");
}

}  // namespace
