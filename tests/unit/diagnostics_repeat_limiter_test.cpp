// The repeat limit: a burst per kind and window, the count of what was left out once the window
// has passed, and kinds that do not hold each other back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "diagnostics/repeat_limiter.h"

namespace {

using LeftOut = RepeatLimiter::LeftOut;
// Each window runs kWindowMs from its kind's first admitted line, so these tests place calls just
// before and just at that boundary.
constexpr uint64_t kWindow = RepeatLimiter::kWindowMs;

// Counts how many of `count` calls with the same key and time the limiter admits.
size_t AdmitMany(RepeatLimiter& limiter, const char* key, size_t count, uint64_t now) {
  size_t admitted = 0;
  for (size_t i = 0; i < count; ++i) {
    admitted += limiter.Admit(key, now) ? 1 : 0;
  }
  return admitted;
}

// 100 calls at 1000 admit only kBurst. At 1000 + kWindow - 1 the window is still open, so 10 more
// calls are counted and TakePassed gives nothing. One millisecond later the window has passed and
// reports 100 - kBurst + 10.
TEST(DiagnosticsRepeatLimiterTest, WritesABurstThenCountsTheRestUntilTheWindowPasses) {
  RepeatLimiter limiter;
  EXPECT_EQ(AdmitMany(limiter, "flood", 100, 1000), RepeatLimiter::kBurst);
  EXPECT_EQ(AdmitMany(limiter, "flood", 10, 1000 + kWindow - 1), 0u);
  EXPECT_TRUE(limiter.TakePassed(1000 + kWindow - 1).empty());

  EXPECT_EQ(limiter.TakePassed(1000 + kWindow),
            (std::vector<LeftOut>{{"flood", 100 - RepeatLimiter::kBurst + 10}}));
  // Given once; the kind starts afresh.
  EXPECT_TRUE(limiter.TakePassed(1000 + kWindow).empty());
  EXPECT_EQ(AdmitMany(limiter, "flood", 7, 1000 + kWindow), RepeatLimiter::kBurst);
}

TEST(DiagnosticsRepeatLimiterTest, KindsAreCountedApart) {
  RepeatLimiter limiter;
  // The expected counts hold only when kBurst is 5: 8 calls leave 3 out, and "b" takes 2 and then
  // 3 more of its own burst.
  EXPECT_EQ(AdmitMany(limiter, "a", 8, 0), RepeatLimiter::kBurst);
  EXPECT_EQ(AdmitMany(limiter, "b", 2, 5000), 2u);
  EXPECT_EQ(AdmitMany(limiter, "b", 6, 5000), RepeatLimiter::kBurst - 2);
  // At kWindow only the window of "a" has passed, because the window of "b" opened at 5000 and
  // closes at 5000 + kWindow.
  EXPECT_EQ(limiter.TakePassed(kWindow), (std::vector<LeftOut>{{"a", 3}}));
  EXPECT_EQ(limiter.TakePassed(5000 + kWindow), (std::vector<LeftOut>{{"b", 3}}));
}

TEST(DiagnosticsRepeatLimiterTest, AFewLinesNeverLeaveACount) {
  RepeatLimiter limiter;
  // Spacing calls kWindow / kBurst apart means no window ever sees more than kBurst lines, so
  // nothing is counted and TakeAll is empty.
  for (uint64_t now = 0; now < 10 * kWindow; now += kWindow / RepeatLimiter::kBurst) {
    EXPECT_TRUE(limiter.Admit("steady", now));
    EXPECT_TRUE(limiter.TakePassed(now).empty());
  }
  EXPECT_TRUE(limiter.TakeAll().empty());
}

// TakeAll reports open windows whatever the time. It clears them, so neither a second TakeAll nor
// a later TakePassed reports the same count again.
TEST(DiagnosticsRepeatLimiterTest, TakeAllGivesOpenWindowsOnce) {
  RepeatLimiter limiter;
  EXPECT_EQ(AdmitMany(limiter, "flood", 9, 0), RepeatLimiter::kBurst);
  EXPECT_EQ(limiter.TakeAll(), (std::vector<LeftOut>{{"flood", 4}}));
  EXPECT_TRUE(limiter.TakeAll().empty());
  EXPECT_TRUE(limiter.TakePassed(kWindow).empty());
}

}  // namespace
