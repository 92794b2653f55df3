// The session's end, sleep and wake, and a second start's hand-over, as the
// bridge tells the application about them, on a real window.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/session_events.h"
#include "bridge_test_support.h"
#include "common/hand_over.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::DecodeEvents;
using bridge_test::EncodeCall;
using bridge_test::Event;
using bridge_test::EventNames;
using bridge_test::kChannel;
using bridge_test::PumpPending;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

using Names = std::vector<std::string>;

// Delivers "quit" from a thread timer, which fires only while messages are
// being dispatched: here, inside the session-end handler.
class BridgeSessionTest : public BridgeTest {
 protected:
  // The timer is killed first so the callback runs once. It reaches the fixture through current_,
  // because a thread timer's callback gets no pointer to it.
  static void CALLBACK QuitFromTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    (void)::KillTimer(nullptr, timer);
    // Delivering "quit" here records how many replies came back. It also records whether the
    // window still existed at that moment, before any close is processed.
    current_->quit_replies_ =
        current_->messenger_.Deliver(kChannel, EncodeCall("quit", std::nullopt))->count();
    current_->window_alive_at_quit_ = ::IsWindow(current_->hwnd()) != FALSE;
  }

  // The static timer callback finds this test through current_, so it has to be set before the
  // test body starts the timer.
  void SetUp() override { current_ = this; }
  void TearDown() override { current_ = nullptr; }

  static BridgeSessionTest* current_;
  size_t quit_replies_ = 0;
  bool window_alive_at_quit_ = false;
};

BridgeSessionTest* BridgeSessionTest::current_ = nullptr;

// LOGOFF wins over CLOSEAPP, and CLOSEAPP wins over CRITICAL. CRITICAL alone, no flags, or an
// unknown high bit (1 << 40) all fall back to "shutdown".
TEST_F(BridgeSessionTest, ReasonFollowsTheFlagsInOrderOfPrecedence) {
  struct Case {
    LPARAM flags;
    std::string reason;
  } cases[] = {
      {0, "shutdown"},
      {static_cast<LPARAM>(ENDSESSION_LOGOFF), "logoff"},
      {ENDSESSION_CLOSEAPP, "closeApp"},
      {static_cast<LPARAM>(ENDSESSION_LOGOFF | ENDSESSION_CLOSEAPP), "logoff"},
      {ENDSESSION_CRITICAL, "shutdown"},
      {ENDSESSION_CRITICAL | ENDSESSION_CLOSEAPP, "closeApp"},
      {static_cast<LPARAM>(ENDSESSION_CRITICAL | ENDSESSION_LOGOFF), "logoff"},
      {static_cast<LPARAM>(uint64_t{1} << 40), "shutdown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SessionEndReason(c.flags), c.reason) << std::hex << c.flags;
  }
}

// Only PBT_APMSUSPEND and PBT_APMRESUMEAUTOMATIC have names. The last case adds a bit above 32 to
// PBT_APMSUSPEND and expects no name, so the whole WPARAM is compared, not just its low part.
TEST_F(BridgeSessionTest, OnlySuspendAndTheAutomaticResumeAreEvents) {
  struct Case {
    WPARAM event;
    const char* name;
  } cases[] = {
      {PBT_APMSUSPEND, "suspending"},
      {PBT_APMRESUMEAUTOMATIC, "resumed"},
      {PBT_APMRESUMESUSPEND, nullptr},
      {PBT_APMPOWERSTATUSCHANGE, nullptr},
      {PBT_POWERSETTINGCHANGE, nullptr},
      {0, nullptr},
      {PBT_APMSUSPEND | (uint64_t{1} << 32), nullptr},
  };
  for (const Case& c : cases) {
    const char* name = PowerEventName(c.event);
    EXPECT_EQ(std::string(name != nullptr ? name : "<none>"),
              std::string(c.name != nullptr ? c.name : "<none>"))
        << std::hex << c.event;
  }
}

// This builds the argument each "sessionEnding" event should carry, for example {"reason":
// "logoff"}.
EncodableValue ReasonMap(const char* reason) {
  return EncodableValue(EncodableMap{{EncodableValue("reason"), EncodableValue(reason)}});
}

TEST_F(BridgeSessionTest, SessionEndingIsReportedAndNeverRefused) {
  struct Case {
    LPARAM flags;
    const char* reason;
  } cases[] = {
      {static_cast<LPARAM>(ENDSESSION_LOGOFF), "logoff"},
      {ENDSESSION_CLOSEAPP, "closeApp"},
      {0, "shutdown"},
  };
  for (const Case& c : cases) {
    // Every query returns TRUE, whatever the flags, so the bridge never refuses to let the session
    // end.
    EXPECT_EQ(::SendMessageW(hwnd(), WM_QUERYENDSESSION, 0, c.flags), TRUE) << c.reason;
  }
  const std::vector<Event> events = DecodeEvents(messenger_);
  ASSERT_EQ(events.size(), std::size(cases));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].channel, kChannel);
    EXPECT_EQ(events[i].name, "sessionEnding");
    EXPECT_EQ(events[i].argument, std::optional<EncodableValue>(ReasonMap(cases[i].reason)));
    // Events go out with no reply handler, so the bridge never waits on the application here.
    EXPECT_FALSE(events[i].expects_reply);
  }
}

TEST_F(BridgeSessionTest, SleepAndWakeAreReportedOncePerWake) {
  // The power-status change and PBT_APMRESUMESUSPEND make no event. Two suspend/resume cycles
  // should therefore give exactly four events.
  const WPARAM sequence[] = {PBT_APMPOWERSTATUSCHANGE, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC,
                             PBT_APMRESUMESUSPEND,     PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC};
  for (const WPARAM event : sequence) {
    EXPECT_EQ(::SendMessageW(hwnd(), WM_POWERBROADCAST, event, 0), TRUE) << event;
  }
  EXPECT_EQ(EventNames(messenger_), (Names{"suspending", "resumed", "suspending", "resumed"}));
  for (const Event& event : DecodeEvents(messenger_)) {
    ASSERT_TRUE(event.argument.has_value());
    // The argument is present on the wire but holds null, which differs from having no argument at
    // all.
    EXPECT_TRUE(event.argument->IsNull());
  }
}

TEST_F(BridgeSessionTest, CancelledSessionEndPassesThrough) {
  // A wParam of FALSE means the session end was cancelled. nullopt means the parts leave the
  // message to the default handling and send nothing.
  EXPECT_EQ(bridge_->HandleWindowMessage(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF), std::nullopt);
  EXPECT_TRUE(messenger_.sent().empty());
}

TEST_F(BridgeSessionTest, WaitsForQuitAndLeavesTheCloseToTheMainLoop) {
  // A thread timer with no window fires only while messages are being dispatched. SendMessageW
  // returns only after the handler ends, so a delivered "quit" proves the handler pumped messages
  // while it waited.
  ASSERT_NE(::SetTimer(nullptr, 0, 50, &BridgeSessionTest::QuitFromTimer), 0u);

  EXPECT_EQ(::SendMessageW(hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);

  EXPECT_EQ(quit_replies_, 1u) << "quit was not delivered while the handler waited";
  EXPECT_TRUE(window_alive_at_quit_);
  // The close that "quit" posted is still queued: the handler returned first.
  EXPECT_TRUE(::IsWindow(hwnd()));
  // Dispatching the queued close destroys the test window, since it closes at once when a close
  // gets past the parts.
  PumpPending();
  EXPECT_FALSE(::IsWindow(hwnd()));
  EXPECT_TRUE(messenger_.sent().empty()) << "no closeRequested for the close after quit";
}

TEST_F(BridgeSessionTest, GivesUpAfterTheGracePeriodAndKeepsTheWindow) {
  const ULONGLONG start = ::GetTickCount64();
  // With no "quit" arriving, the handler waits out kSessionEndGraceMs and then returns. The window
  // is left in place and no event is sent.
  EXPECT_EQ(::SendMessageW(hwnd(), WM_ENDSESSION, TRUE, 0), 0);
  const ULONGLONG waited = ::GetTickCount64() - start;

  // The tick count moves in steps of up to about 16 ms.
  EXPECT_GE(waited + 32, kSessionEndGraceMs);
  EXPECT_TRUE(::IsWindow(hwnd()));
  EXPECT_TRUE(messenger_.sent().empty());
}

TEST_F(BridgeSessionTest, QuitMessageEndsTheWaitAndIsPutBack) {
  ::PostQuitMessage(7);
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_EQ(::SendMessageW(hwnd(), WM_ENDSESSION, TRUE, 0), 0);
  EXPECT_LT(::GetTickCount64() - start, kSessionEndGraceMs);

  MSG message;
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

TEST_F(BridgeSessionTest, ReportsTheHandOverThenBringsTheWindowForwardOnce) {
  // The arguments include one with a space, a two-byte UTF-8 character, an empty string and an
  // option. The event should pass all of them through unchanged and in order.
  const HandOver hand_over{{"a b", "\xc3\xa9", "", "--data-dir=x"}, "C:\\work dir"};
  // The window starts hidden, so the "shown" event can only come from the hand-over.
  ASSERT_FALSE(::IsWindowVisible(hwnd()));

  bridge_->HandleSecondInstance(hand_over);

  EXPECT_TRUE(::IsWindowVisible(hwnd()));
  EXPECT_EQ(::GetForegroundWindow(), hwnd());
  const std::vector<Event> events = DecodeEvents(messenger_);
  // Exactly two events: "secondInstance" first, then a single "shown".
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "secondInstance");
  const EncodableValue expected(EncodableMap{
      {EncodableValue("arguments"),
       EncodableValue(EncodableList{EncodableValue("a b"), EncodableValue("\xc3\xa9"),
                                    EncodableValue(""), EncodableValue("--data-dir=x")})},
      {EncodableValue("workingDirectory"), EncodableValue("C:\\work dir")},
  });
  EXPECT_EQ(events[0].argument, std::optional<EncodableValue>(expected));
  EXPECT_EQ(events[1].name, "shown");
  ASSERT_TRUE(events[1].argument.has_value());
  EXPECT_TRUE(events[1].argument->IsNull());
}

}  // namespace
