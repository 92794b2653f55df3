// Start-up rules of the host (instance id and claim, argument conversion,
// starting hidden) checked against worked values, and how the message loop
// ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "runner/command_line.h"
#include "runner/instance.h"
#include "runner/library_search.h"
#include "runner/message_loop.h"

namespace {

TEST(RunnerTest, InstanceMutexNameIsLocalAndDecimal) {
  EXPECT_EQ(InstanceMutexName(69346085), L"Local\\ZODEzedev-69346085");
  EXPECT_EQ(InstanceMutexName(0), L"Local\\ZODEzedev-0");
  EXPECT_EQ(InstanceMutexName(2147483647), L"Local\\ZODEzedev-2147483647");
}

TEST(RunnerTest, SecondInstanceClaimOfTheSameIdFindsTheFirst) {
  const uint64_t id = ComputeInstanceId({"--data-dir=unit-test-claim"});
  InstanceClaim first = ClaimInstance(id);
  ASSERT_TRUE(first.is_running_instance);
  ASSERT_TRUE(first.mutex);
  InstanceClaim second = ClaimInstance(id);
  EXPECT_FALSE(second.is_running_instance);
  InstanceClaim other = ClaimInstance(ComputeInstanceId({"--data-dir=unit-test-other"}));
  EXPECT_TRUE(other.is_running_instance);
  first.mutex.reset();
  second.mutex.reset();
  EXPECT_TRUE(ClaimInstance(id).is_running_instance);
}

TEST(RunnerTest, ArgumentToUtf8ConvertsStrictly) {
  const wchar_t unpaired_high[] = {L'a', 0xD800, L'b', 0};
  const wchar_t unpaired_low[] = {0xDC00, 0};
  const wchar_t pair[] = {0xD83D, 0xDE00, 0};  // U+1F600
  struct Case {
    const wchar_t* argument;
    std::string utf8;
  } cases[] = {
      {nullptr, ""},
      {L"", ""},
      {L"--hidden", "--hidden"},
      {L"C:\\Program Files\\Tovarin", "C:\\Program Files\\Tovarin"},
      {L"\u00e9t\u00e9 \u0434\u0430\u043d\u043d\u044b\u0435",
       "\xc3\xa9t\xc3\xa9 \xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5"},
      {pair, "\xf0\x9f\x98\x80"},
      {unpaired_high, ""},
      {unpaired_low, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArgumentToUtf8(c.argument), c.utf8);
  }
}

TEST(RunnerTest, ArgumentToUtf8ConvertsAtMost32767Units) {
  const std::wstring long_argument(40000, L'x');
  EXPECT_EQ(ArgumentToUtf8(long_argument.c_str()), std::string(32767, 'x'));
}

TEST(RunnerTest, OnlyExactArgumentsStartHidden) {
  struct Case {
    std::vector<std::string> arguments;
    bool hidden;
  } cases[] = {
      {{}, false},
      {{"--hidden"}, true},
      {{"--autostart"}, true},
      {{"--data-dir=x", "--autostart"}, true},
      {{"--Hidden"}, false},
      {{"--AUTOSTART"}, false},
      {{"-hidden"}, false},
      {{"--hidden=1"}, false},
      {{"--hidden "}, false},
      {{"hidden"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasStartHiddenArgument(c.arguments), c.hidden)
        << ::testing::PrintToString(c.arguments);
  }
}

TEST(RunnerTest, TheEngineComesFromBesideTheExecutableOtherLibrariesFromTheSystemFolder) {
  constexpr DWORD kBeside = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  EXPECT_EQ(LibrarySearchFlags(kEngineLibraryName), kBeside);
  EXPECT_EQ(LibrarySearchFlags("FLUTTER_WINDOWS.DLL"), kBeside);
  // A project's plug-ins, by the name their CMake files give them.
  EXPECT_EQ(LibrarySearchFlags("url_launcher_windows_plugin.dll"), kBeside);
  EXPECT_EQ(LibrarySearchFlags("X_PLUGIN.DLL"), kBeside);
  for (const char* system :
       {"dwmapi.dll", "advapi32.dll", "DWMAPI.DLL", "flutter_windows.dll.dll", "flutter_windows",
        "", "..\\flutter_windows.dll", "_plugin.dll", "..\\x_plugin.dll", "sub/x_plugin.dll",
        "C:x_plugin.dll", "x_plugin.dll.dll", "x_plugin"}) {
    SCOPED_TRACE(system);
    EXPECT_EQ(LibrarySearchFlags(system), static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
  }
}

int failing_get_message_calls = 0;

// GetMessageW asked for a window that does not exist: the real failure, -1.
// After a few calls it answers 0 instead, so that a loop that goes on after
// the failure ends all the same, with the code of a normal end.
BOOL WINAPI FailingGetMessage(MSG* message, HWND, UINT first, UINT last) {
  if (++failing_get_message_calls > 3) {
    return FALSE;
  }
  return ::GetMessageW(message, reinterpret_cast<HWND>(static_cast<INT_PTR>(0xdead)), first, last);
}

TEST(RunnerTest, MessageLoopEndsWith0OnTheQuitMessageAnd1WhenGettingFails) {
  // Whatever code the quit message carries, a normal end is 0.
  ::PostQuitMessage(7);
  EXPECT_EQ(RunMessageLoop(), 0);

  EXPECT_EQ(RunMessageLoop(&FailingGetMessage), 1);
  EXPECT_EQ(failing_get_message_calls, 1);
}

}  // namespace
