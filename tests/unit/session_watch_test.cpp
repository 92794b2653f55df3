// The session's end, its lock, sleep and wake, as the session watch reads them and the
// application hears of them, on a real window; and the wait at the session's
// end, a modal loop of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "common/modal_loops.h"
#include "inside_loop.h"
#include "runner/session_watch.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::DecodeEvents;
using bridge_test::Event;
using bridge_test::EventNames;
using bridge_test::kChannel;
using flutter::EncodableMap;
using flutter::EncodableValue;

using Names = std::vector<std::string>;
using SessionWatchTest = BridgeTest;

// LOGOFF wins over CLOSEAPP, and with neither set the reason is shutdown. CRITICAL changes
// nothing: CRITICAL|CLOSEAPP gives kCloseApp. Unknown bits, here bit 40, fall back to shutdown.
TEST_F(SessionWatchTest, ReasonFollowsTheFlagsInOrderOfPrecedence) {
  struct Case {
    LPARAM flags;
    SessionEndReason reason;
  } cases[] = {
      {0, SessionEndReason::kShutdown},
      {static_cast<LPARAM>(ENDSESSION_LOGOFF), SessionEndReason::kLogoff},
      {ENDSESSION_CLOSEAPP, SessionEndReason::kCloseApp},
      {static_cast<LPARAM>(ENDSESSION_LOGOFF | ENDSESSION_CLOSEAPP), SessionEndReason::kLogoff},
      {ENDSESSION_CRITICAL, SessionEndReason::kShutdown},
      {ENDSESSION_CRITICAL | ENDSESSION_CLOSEAPP, SessionEndReason::kCloseApp},
      {static_cast<LPARAM>(ENDSESSION_CRITICAL | ENDSESSION_LOGOFF), SessionEndReason::kLogoff},
      {static_cast<LPARAM>(uint64_t{1} << 40), SessionEndReason::kShutdown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SessionEndReasonOf(c.flags), c.reason) << std::hex << c.flags;
  }
}

// Only PBT_APMSUSPEND and PBT_APMRESUMEAUTOMATIC map to a change. A value with bit 32 set above
// PBT_APMSUSPEND maps to nothing, so the whole WPARAM is compared and not just its low part.
TEST_F(SessionWatchTest, OnlySuspendAndTheAutomaticResumeCount) {
  struct Case {
    WPARAM event;
    std::optional<PowerChange> change;
  } cases[] = {
      {PBT_APMSUSPEND, PowerChange::kSuspending},
      {PBT_APMRESUMEAUTOMATIC, PowerChange::kResumed},
      {PBT_APMRESUMESUSPEND, std::nullopt},
      {PBT_APMPOWERSTATUSCHANGE, std::nullopt},
      {PBT_POWERSETTINGCHANGE, std::nullopt},
      {0, std::nullopt},
      {PBT_APMSUSPEND | (uint64_t{1} << 32), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PowerChangeOf(c.event), c.change) << std::hex << c.event;
  }
}

// Builds the argument the application expects with sessionEnding: a map with one "reason" key.
EncodableValue ReasonMap(const char* reason) {
  return EncodableValue(EncodableMap{{EncodableValue("reason"), EncodableValue(reason)}});
}

TEST_F(SessionWatchTest, SessionEndingIsReportedAndNeverRefused) {
  struct Case {
    LPARAM flags;
    const char* reason;
  } cases[] = {
      {static_cast<LPARAM>(ENDSESSION_LOGOFF), "logoff"},
      {ENDSESSION_CLOSEAPP, "closeApp"},
      {0, "shutdown"},
  };
  for (const Case& c : cases) {
    // Every reason answers TRUE, so the session end is never blocked.
    EXPECT_EQ(::SendMessageW(hwnd(), WM_QUERYENDSESSION, 0, c.flags), TRUE) << c.reason;
  }
  // One event per query, in the order sent, so events[i] lines up with cases[i].
  const std::vector<Event> events = DecodeEvents(messenger_);
  ASSERT_EQ(events.size(), std::size(cases));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].channel, kChannel);
    EXPECT_EQ(events[i].name, "sessionEnding");
    EXPECT_EQ(events[i].argument, std::optional<EncodableValue>(ReasonMap(cases[i].reason)));
    // Sent as a notification: no reply is awaited.
    EXPECT_FALSE(events[i].expects_reply);
  }
}

TEST_F(SessionWatchTest, SleepAndWakeAreReportedOncePerWake) {
  // PBT_APMRESUMESUSPEND comes after the automatic resume here, and it must not produce a second
  // "resumed".
  const WPARAM sequence[] = {PBT_APMPOWERSTATUSCHANGE, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC,
                             PBT_APMRESUMESUSPEND,     PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC};
  for (const WPARAM event : sequence) {
    EXPECT_EQ(::SendMessageW(hwnd(), WM_POWERBROADCAST, event, 0), TRUE) << event;
  }
  EXPECT_EQ(EventNames(messenger_), (Names{"suspending", "resumed", "suspending", "resumed"}));
  for (const Event& event : DecodeEvents(messenger_)) {
    ASSERT_TRUE(event.argument.has_value());
    EXPECT_TRUE(event.argument->IsNull());
  }
}

TEST_F(SessionWatchTest, LockAndUnlockAreReportedOnceEachAndNothingElseOfTheSession) {
  const WPARAM sequence[] = {WTS_CONSOLE_CONNECT, WTS_SESSION_LOCK,
                             WTS_SESSION_UNLOCK,  WTS_SESSION_LOGON,
                             WTS_REMOTE_CONNECT,  WTS_SESSION_LOCK,
                             WTS_SESSION_UNLOCK,  WTS_SESSION_LOCK | (uint64_t{1} << 32)};
  for (const WPARAM event : sequence) {
    // Posted and then pumped, so the events go through the window's own message dispatch; lParam
    // is a session id.
    ASSERT_TRUE(::PostMessageW(hwnd(), WM_WTSSESSION_CHANGE, event, 1)) << event;
  }
  MSG message;
  while (::PeekMessageW(&message, hwnd(), 0, 0, PM_REMOVE)) {
    (void)::DispatchMessageW(&message);
  }
  // Connects, logons and the value with bit 32 set produce nothing; only lock and unlock events
  // become application events.
  EXPECT_EQ(EventNames(messenger_),
            (Names{"sessionLocked", "sessionUnlocked", "sessionLocked", "sessionUnlocked"}));
  for (const Event& event : DecodeEvents(messenger_)) {
    ASSERT_TRUE(event.argument.has_value());
    EXPECT_TRUE(event.argument->IsNull());
  }
}

TEST_F(SessionWatchTest, CancelledSessionEndPassesThrough) {
  // WM_ENDSESSION with wParam FALSE means the session end was cancelled; it is left unhandled
  // (nullopt) and nothing is sent.
  EXPECT_EQ(parts_->HandleWindowMessage(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF), std::nullopt);
  EXPECT_TRUE(messenger_.sent().empty());
}

TEST_F(SessionWatchTest, TheWaitIsCountedAndEndsWhenItsLoopIsEnded) {
  test_support::LoopEnder ender(
      modal_loops_, [] { return true; }, [] {});
  const ULONGLONG start = ::GetTickCount64();

  // The wait runs inside the message handler and returns 0 only after its loop has ended.
  EXPECT_EQ(::SendMessageW(hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);

  EXPECT_LT(::GetTickCount64() - start, kSessionEndGraceMs) << "the wait was not ended";
  // The wait registers as one modal loop in modal_loops_ and leaves the depth at 0 when it ends.
  EXPECT_EQ(ender.depth_seen(), 1u);
  EXPECT_EQ(modal_loops_.depth(), 0u);
  EXPECT_TRUE(::IsWindow(hwnd()));
  EXPECT_TRUE(messenger_.sent().empty());
}

// Nothing ends the loop here, so the wait runs for the whole grace period and then returns.
TEST_F(SessionWatchTest, GivesUpAfterTheGracePeriodAndKeepsTheWindow) {
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_EQ(::SendMessageW(hwnd(), WM_ENDSESSION, TRUE, 0), 0);
  const ULONGLONG waited = ::GetTickCount64() - start;

  // The tick count moves in steps of up to about 16 ms.
  EXPECT_GE(waited + 32, kSessionEndGraceMs);
  EXPECT_TRUE(::IsWindow(hwnd()));
  EXPECT_TRUE(messenger_.sent().empty());
}

TEST_F(SessionWatchTest, QuitMessageEndsTheWaitAndIsPutBack) {
  ::PostQuitMessage(7);
  const ULONGLONG start = ::GetTickCount64();
  // The WM_QUIT posted above ends the wait early.
  EXPECT_EQ(::SendMessageW(hwnd(), WM_ENDSESSION, TRUE, 0), 0);
  EXPECT_LT(::GetTickCount64() - start, kSessionEndGraceMs);

  MSG message;
  // The wait puts the quit message back with its code, so the outer message loop still ends.
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
