// Start-up arithmetic and rules of the host, checked against worked values.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/window_geometry.h"
#include "runner/command_line.h"
#include "runner/instance.h"

namespace {

TEST(InstanceIdTest, HashesTheLastDataDirValue) {
  struct Case {
    std::vector<std::string> arguments;
    uint64_t id;
  } cases[] = {
      {{}, 69346085},
      {{"--data-dir="}, 69346085},
      {{"--data-dir=a"}, 100789388},
      {{"--data-dir=abc"}, 88168267},
      {{"--data-dir=a", "--hidden", "--data-dir=abc"}, 88168267},
      {{"--data-dir=abc", "--data-dir="}, 69346085},
      // Not recognised: no equals sign, other letter case, leading text.
      {{"--data-dir", "abc"}, 69346085},
      {{"--Data-Dir=abc"}, 69346085},
      {{" --data-dir=abc"}, 69346085},
      {{"--data-dir"}, 69346085},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeInstanceId(c.arguments), c.id) << ::testing::PrintToString(c.arguments);
  }
}

TEST(InstanceIdTest, DirectoriesDifferingInCaseOrSeparatorAreDistinct) {
  const std::vector<std::string> dirs = {"--data-dir=C:\\Data", "--data-dir=c:\\data",
                                         "--data-dir=C:/Data", "--data-dir=C:\\Data\\"};
  for (size_t i = 0; i < dirs.size(); ++i) {
    for (size_t j = i + 1; j < dirs.size(); ++j) {
      EXPECT_NE(ComputeInstanceId({dirs[i]}), ComputeInstanceId({dirs[j]}))
          << dirs[i] << " vs " << dirs[j];
    }
  }
  for (const std::string& dir : dirs) {
    EXPECT_LE(ComputeInstanceId({dir}), 0x7fffffffu);
  }
}

TEST(InstanceIdTest, MutexNameIsLocalAndDecimal) {
  EXPECT_EQ(InstanceMutexName(69346085), L"Local\\ZODEzedev-69346085");
  EXPECT_EQ(InstanceMutexName(0), L"Local\\ZODEzedev-0");
  EXPECT_EQ(InstanceMutexName(2147483647), L"Local\\ZODEzedev-2147483647");
}

TEST(InstanceClaimTest, SecondClaimOfTheSameIdFindsTheFirst) {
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

TEST(ArgumentToUtf8Test, ConvertsStrictly) {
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

TEST(ArgumentToUtf8Test, ConvertsAtMost32767Units) {
  const std::wstring long_argument(40000, L'x');
  EXPECT_EQ(ArgumentToUtf8(long_argument.c_str()), std::string(32767, 'x'));
}

TEST(StartHiddenTest, OnlyExactArgumentsCount) {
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

TEST(PlacementTest, CentresInTheWorkAreaInLogicalUnits) {
  struct Case {
    UINT dpi;
    RECT work_area;
    LogicalPoint origin;
    RECT window;  // left, top, width, height in pixels
  } cases[] = {
      {96, {0, 0, 1920, 1040}, {550, 180}, {550, 180, 820, 680}},
      {96, {0, 40, 1920, 1080}, {550, 220}, {550, 220, 820, 680}},
      {144, {0, 0, 1920, 1040}, {230, 6}, {345, 9, 1230, 1020}},
      {120, {0, 0, 1366, 728}, {136, 0}, {170, 0, 1025, 850}},
      {96, {0, 0, 800, 560}, {0, 0}, {0, 0, 820, 680}},
      // Smaller than the window but starting further in: overhangs evenly.
      {96, {100, 100, 900, 660}, {90, 40}, {90, 40, 820, 680}},
      // A work area at negative coordinates never gives a negative origin.
      {96, {-1920, 0, 0, 1040}, {0, 180}, {0, 180, 820, 680}},
  };
  for (const Case& c : cases) {
    const LogicalPoint origin = CenteredOrigin(c.work_area, c.dpi, 820, 680);
    EXPECT_EQ(origin.x, c.origin.x) << c.dpi;
    EXPECT_EQ(origin.y, c.origin.y) << c.dpi;
    EXPECT_EQ(ScaleToDpi(origin.x, c.dpi), c.window.left);
    EXPECT_EQ(ScaleToDpi(origin.y, c.dpi), c.window.top);
    EXPECT_EQ(ScaleToDpi(820, c.dpi), c.window.right);
    EXPECT_EQ(ScaleToDpi(680, c.dpi), c.window.bottom);
  }
}

TEST(PlacementTest, ScalingTruncatesTowardZeroAndKeepsTheSign) {
  struct Case {
    int32_t logical;
    UINT dpi;
    int32_t pixels;
  } cases[] = {
      {820, 96, 820},    {820, 120, 1025},  {680, 120, 850},  {820, 144, 1230},
      {680, 144, 1020},  {820, 168, 1435},  {680, 168, 1190}, {333, 144, 499},
      {-100, 144, -150}, {-333, 144, -499}, {1, 120, 1},      {0, 192, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToDpi(c.logical, c.dpi), c.pixels) << c.logical << " at " << c.dpi;
  }
}

}  // namespace
