// The instance identity of a data directory: the same for every spelling of
// one directory, formed from the text and the working directory alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/utf.h"
#include "runner/instance.h"

namespace {

constexpr uint64_t kNoDataDirectoryId = 69346085;

std::wstring AsciiUpper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') {
      c = static_cast<wchar_t>(c - L'a' + L'A');
    }
  }
  return text;
}

std::wstring CurrentDirectory() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, buffer);
  return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

std::string Printable(const std::string& text) {
  return ::testing::PrintToString(text);
}

// Runs in a working directory of its own, which Windows names for the
// expected values; the process's own comes back afterwards.
class RunnerInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentDirectory();
    ASSERT_FALSE(saved_.empty());
    wchar_t temp[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    root_ = std::wstring(temp, length) + L"tovarin-instance-identity";
    for (const std::wstring& dir : {root_, root_ + L"\\work", root_ + L"\\other"}) {
      ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr) ||
                  ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    Enter(L"work");
    work_ = AsciiUpper(CurrentDirectory());
    ASSERT_FALSE(work_.empty());
  }

  void TearDown() override {
    if (!saved_.empty()) {
      EXPECT_TRUE(::SetCurrentDirectoryW(saved_.c_str()));
    }
  }

  void Enter(const wchar_t* dir) {
    ASSERT_TRUE(::SetCurrentDirectoryW((root_ + L"\\" + dir).c_str()));
  }

  std::wstring saved_;
  std::wstring root_;
  // The working directory upper-cased, the identity of ".".
  std::wstring work_;
};

TEST_F(RunnerInstanceTest, DataDirectoryIsTheLastDataDirValue) {
  struct Case {
    std::vector<std::string> arguments;
    std::string data_dir;
  } cases[] = {
      {{}, ""},
      {{"--data-dir="}, ""},
      {{"--data-dir=a"}, "a"},
      {{"--data-dir=a", "--hidden", "--data-dir=abc"}, "abc"},
      {{"--data-dir=abc", "--data-dir="}, ""},
      {{"--data-dir==x"}, "=x"},
      // Not recognised: no equals sign, other letter case, leading text.
      {{"--data-dir", "abc"}, ""},
      {{"--Data-Dir=abc"}, ""},
      {{" --data-dir=abc"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataDirectoryText(c.arguments), c.data_dir) << ::testing::PrintToString(c.arguments);
  }
}

TEST_F(RunnerInstanceTest, IdIsTheLow31BitsOfFnv1aOfTheBytes) {
  EXPECT_EQ(HashInstanceId(""), kNoDataDirectoryId);
  EXPECT_EQ(HashInstanceId("a"), 100789388u);
  EXPECT_EQ(HashInstanceId("abc"), 88168267u);
  for (const char* text : {"C:\\DATA", "\xff\xfe", "\\\\SERVER\\SHARE"}) {
    EXPECT_LE(HashInstanceId(text), 0x7fffffffu) << text;
  }
}

TEST_F(RunnerInstanceTest, NoDataDirectoryKeepsTheIdAndMutexOfEarlierBuilds) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                    {"--data-dir="},
                                                    {"--hidden"},
                                                    {"--data-dir=x", "--data-dir="}}) {
    EXPECT_EQ(ComputeInstanceId(arguments), kNoDataDirectoryId)
        << ::testing::PrintToString(arguments);
  }
  EXPECT_EQ(InstanceMutexName(ComputeInstanceId({})), L"Local\\ZODEzedev-69346085");
}

TEST_F(RunnerInstanceTest, CanonicalFullPathDropsTrailingSeparatorsAndUpperCases) {
  struct Case {
    std::wstring full_path;
    std::wstring canonical;
  } cases[] = {
      {L"C:\\Data", L"C:\\DATA"},
      {L"C:\\Data\\", L"C:\\DATA"},
      {L"C:\\Data\\\\/", L"C:\\DATA"},
      // A drive root keeps its separator, in either form of the path.
      {L"C:\\", L"C:\\"},
      {L"c:\\\\", L"C:\\"},
      {L"\\\\?\\c:\\", L"\\\\?\\C:\\"},
      {L"\\\\server\\share\\", L"\\\\SERVER\\SHARE"},
      // Never down to nothing, which would be the identity of no directory.
      {L"\\\\", L"\\"},
      {L"", L""},
      // Letters beyond ASCII, one for one: no locale's rules, no expansion.
      {L"C:\\Donn\u00e9es\\\u0434\u043e\u043c", L"C:\\DONN\u00c9ES\\\u0414\u041e\u041c"},
      {L"C:\\stra\u00dfe", L"C:\\STRA\u00dfE"},
      {L"C:\\istanbul", L"C:\\ISTANBUL"},
      // Not letters: kept as they are, a surrogate pair included.
      {L"C:\\\xd83d\xde00 1-2_3", L"C:\\\xd83d\xde00 1-2_3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanonicalFullPath(c.full_path), std::optional<std::wstring>(c.canonical))
        << ToUtf8(c.full_path);
  }
}

TEST_F(RunnerInstanceTest, EverySpellingOfOneDirectoryGivesItsCanonicalFullPath) {
  const std::wstring parent = work_.substr(0, work_.rfind(L'\\'));
  const std::wstring long_name(300, L'x');
  struct Case {
    std::string data_dir;
    std::wstring identity;
  } cases[] = {
      {"C:\\Data", L"C:\\DATA"},
      {"c:\\data", L"C:\\DATA"},
      {"C:\\Data\\", L"C:\\DATA"},
      {"C:/Data/", L"C:\\DATA"},
      {"C:\\Tovarin\\..\\Data\\.\\", L"C:\\DATA"},
      {"C:\\\\Data", L"C:\\DATA"},
      // Windows drops the dots and blanks that end a path's last name.
      {"C:\\Data.", L"C:\\DATA"},
      {"C:\\Data . ", L"C:\\DATA"},
      {"C:\\", L"C:\\"},
      {"c:/", L"C:\\"},
      {"C:\\Data\\..\\..\\..", L"C:\\"},
      {"\\\\server\\share\\Data\\", L"\\\\SERVER\\SHARE\\DATA"},
      {"//Server/Share/data", L"\\\\SERVER\\SHARE\\DATA"},
      // Relative: against the working directory.
      {".", work_},
      {"data", work_ + L"\\DATA"},
      {".\\Data\\", work_ + L"\\DATA"},
      {"..\\work\\data", work_ + L"\\DATA"},
      {"..", parent},
      // Longer than MAX_PATH.
      {"C:\\" + ToUtf8(long_name) + "\\" + ToUtf8(long_name) + "\\",
       L"C:\\" + AsciiUpper(long_name) + L"\\" + AsciiUpper(long_name)},
      {"C:\\Donn\u00e9es", L"C:\\DONN\u00c9ES"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstanceIdentityText(c.data_dir), ToUtf8(c.identity)) << Printable(c.data_dir);
    EXPECT_EQ(ComputeInstanceId({"--data-dir=" + c.data_dir}), HashInstanceId(ToUtf8(c.identity)))
        << Printable(c.data_dir);
  }
}

TEST_F(RunnerInstanceTest, TextThatCannotBeAFullPathIsHashedAsGiven) {
  const std::string with_nul("C:\\a\0b", 6);
  EXPECT_EQ(InstanceIdentityText(with_nul), with_nul);
  EXPECT_EQ(ComputeInstanceId({"--data-dir=" + with_nul}), HashInstanceId(with_nul));
  EXPECT_EQ(InstanceIdentityText(""), "");
}

TEST_F(RunnerInstanceTest, ARelativePathIsAnotherDirectoryFromAnotherFolder) {
  const uint64_t in_work = ComputeInstanceId({"--data-dir=data"});
  EXPECT_EQ(ComputeInstanceId({"--data-dir=" + ToUtf8(work_) + "\\data"}), in_work);
  Enter(L"other");
  EXPECT_NE(ComputeInstanceId({"--data-dir=data"}), in_work);
  EXPECT_EQ(ComputeInstanceId({"--data-dir=..\\work\\data"}), in_work);
}

// What an update restarts the instance with, from the install folder.
TEST_F(RunnerInstanceTest, RestartArgumentsNameTheSameInstanceFromAnotherFolder) {
  const std::vector<std::string> started = {"--data-dir=..\\other\\d", "--hidden",
                                            "--data-dir=", "--data-dir=data"};
  const std::vector<std::string> kept = WithFullDataDirectories(started);
  const std::string root = ToUtf8(root_);
  EXPECT_EQ(kept, (std::vector<std::string>{"--data-dir=" + root + "\\other\\d", "--hidden",
                                            "--data-dir=", "--data-dir=" + root + "\\work\\data"}));
  const uint64_t id = ComputeInstanceId(started);
  Enter(L"other");
  EXPECT_NE(ComputeInstanceId(started), id);
  EXPECT_EQ(ComputeInstanceId(kept), id);
}

}  // namespace
