// The main window's own policy on real windows: its minimum size, closing
// only after "quit", coming forward for its own instance's second start, and
// what the application hears of each. Messages reach it through the parts, as
// the host window routes them.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "common/hand_over.h"
#include "common/modal_loops.h"
#include "runner/desktop_parts.h"
#include "runner/window_policy.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::DecodeEvents;
using bridge_test::Event;
using bridge_test::FakeMessenger;
using bridge_test::HookedWindow;
using bridge_test::kChannel;
using bridge_test::kInstanceId;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

using WindowPolicyTest = BridgeTest;

struct DpiCase {
  UINT dpi;
  LONG width;
  LONG height;
};

// At 97 DPI the width 640 * 97 / 96 = 646.67 rounds up to 647, while the height 480 * 97 / 96 is
// exactly 485 and stays there.
TEST_F(WindowPolicyTest, LogicalMinimumClientSizeScalesAndRoundsUp) {
  // 100 DPI: 666.67 rounds up to 667, while 480 logical pixels are exactly
  // 500 and must not become 501 through a floating-point scale.
  const DpiCase cases[] = {
      {96, 640, 480},   {120, 800, 600}, {144, 960, 720},
      {168, 1120, 840}, {100, 667, 500}, {97, 647, 485},
  };
  for (const DpiCase& c : cases) {
    SCOPED_TRACE(c.dpi);
    const SIZE size = MinimumClientSize(c.dpi);
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.height);
  }
}

struct StyleCase {
  DWORD style;
  DWORD ex_style;
};

// The frame differs with each style set, so the test compares the client rectangle, not the window
// rectangle. The window is asked for 50 by 40 outer pixels and must end with exactly the minimum
// client area at its own DPI.
TEST_F(WindowPolicyTest, ShrinkingStopsAtTheMinimumClientAreaForTheCurrentStyles) {
  const StyleCase cases[] = {
      {WS_OVERLAPPEDWINDOW, 0},
      {WS_POPUP | WS_THICKFRAME, WS_EX_TOOLWINDOW},
      {WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, WS_EX_CLIENTEDGE},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style << ' ' << c.ex_style);
    FakeMessenger messenger;
    ModalLoops modal_loops;
    HookedWindow window(c.style, c.ex_style);
    // Each case gets its own messenger, modal loops and parts, because each case has its own
    // window.
    DesktopParts parts(window.hwnd(), &messenger, kInstanceId, modal_loops, std::nullopt, {});
    window.set_parts(&parts);

    ASSERT_TRUE(::SetWindowPos(window.hwnd(), nullptr, 0, 0, 50, 40,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));

    RECT client{};
    ASSERT_TRUE(::GetClientRect(window.hwnd(), &client));
    const SIZE expected = MinimumClientSize(::GetDpiForWindow(window.hwnd()));
    EXPECT_EQ(client.right - client.left, expected.cx);
    EXPECT_EQ(client.bottom - client.top, expected.cy);
    // The parts are declared after the window, so they are destroyed first. Detaching them here
    // means that messages sent while the window is destroyed reach no destroyed parts.
    window.set_parts(nullptr);
  }
}

TEST_F(WindowPolicyTest, EveryCloseBecomesACloseRequestAndTheWindowStays) {
  (void)::ShowWindow(hwnd(), SW_SHOWNOACTIVATE);

  // Two closes in a row: the first refusal must leave nothing behind that lets the second one
  // through, and each close gives its own event.
  EXPECT_EQ(::SendMessageW(hwnd(), WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(::SendMessageW(hwnd(), WM_CLOSE, 0, 0), 0);

  EXPECT_TRUE(::IsWindow(hwnd()));
  EXPECT_TRUE(::IsWindowVisible(hwnd()));
  const std::vector<Event> events = DecodeEvents(messenger_);
  ASSERT_EQ(events.size(), 2u);
  for (const Event& event : events) {
    EXPECT_EQ(event.channel, kChannel);
    EXPECT_EQ(event.name, "closeRequested");
    ASSERT_TRUE(event.argument.has_value()) << "a null argument is on the wire";
    EXPECT_TRUE(event.argument->IsNull());
    // The event is a notification only; it is not a method call that waits for an answer.
    EXPECT_FALSE(event.expects_reply);
  }
}

TEST_F(WindowPolicyTest, AfterQuitACloseIsLeftForTheWindowToCarryOut) {
  // A successful "quit" posts WM_CLOSE to the window. The test takes that message off the queue so
  // it is never dispatched, then hands a WM_CLOSE to the parts itself.
  ASSERT_EQ(Call("quit").reply.kind, bridge_test::Reply::Kind::kSuccess);
  MSG posted;
  ASSERT_TRUE(::PeekMessageW(&posted, hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));

  // No part handles the close, so the host window's default processing would carry it out; nothing
  // is told to the application.
  EXPECT_EQ(parts_->HandleWindowMessage(WM_CLOSE, 0, 0), std::nullopt);
  EXPECT_TRUE(::IsWindow(hwnd()));
  EXPECT_TRUE(messenger_.sent().empty());
}

struct ActivationCase {
  const char* name;
  WPARAM wparam;
  bool honoured;
};

TEST_F(WindowPolicyTest, ActivationNeedsTheWholeInstanceId) {
  const UINT activate = ::RegisterWindowMessageW(L"ZODEzedev.Activate");
  // The instance id travels whole in wParam. "same low 32 bits" shows that a match of the low half
  // alone is refused. The own instance comes last: once the window is shown, the later cases could
  // no longer check visibility.
  const ActivationCase cases[] = {
      {"other instance", static_cast<WPARAM>(kInstanceId + 1), false},
      {"same low 32 bits", static_cast<WPARAM>(kInstanceId | (uint64_t{1} << 32)), false},
      {"zero", 0, false},
      {"own instance", static_cast<WPARAM>(kInstanceId), true},
  };
  for (const ActivationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t sent_before = messenger_.sent().size();

    // The message is consumed whether or not it is honoured.
    EXPECT_EQ(parts_->HandleWindowMessage(activate, c.wparam, 0), std::optional<LRESULT>(0));

    EXPECT_EQ(::IsWindowVisible(hwnd()) != FALSE, c.honoured);
    EXPECT_EQ(messenger_.sent().size() - sent_before, c.honoured ? 1u : 0u);
  }
  const std::vector<Event> events = DecodeEvents(messenger_);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "shown");
  ASSERT_TRUE(events[0].argument.has_value());
  EXPECT_TRUE(events[0].argument->IsNull());
  // Only the honoured case sends "shown", once, and brings the window to the front.
  EXPECT_EQ(::GetForegroundWindow(), hwnd());
}

TEST_F(WindowPolicyTest, ReportsTheHandOverThenBringsTheWindowForwardOnce) {
  // The arguments include one with a space, one of escaped bytes and an empty one. All must arrive
  // unchanged and in order.
  const HandOver hand_over{{"a b", "\xc3\xa9", "", "--data-dir=x"}, "C:\\work dir"};
  // The window starts hidden, so seeing it visible afterwards proves the hand-over showed it.
  ASSERT_FALSE(::IsWindowVisible(hwnd()));

  parts_->ReceiveHandOver(hand_over);

  EXPECT_TRUE(::IsWindowVisible(hwnd()));
  EXPECT_EQ(::GetForegroundWindow(), hwnd());
  const std::vector<Event> events = DecodeEvents(messenger_);
  // The order matters: "secondInstance" is reported before "shown".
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

struct PassCase {
  const char* name;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

TEST_F(WindowPolicyTest, OrdinaryMessagesPassThroughEveryPart) {
  static const wchar_t kColorSet[] = L"ImmersiveColorSet";
  // The theme change comes with no tray icon configured, so no part reacts to it. WM_ENDSESSION
  // with FALSE is a cancelled session end, which removes nothing.
  const PassCase cases[] = {
      {"theme change without a tray icon", WM_SETTINGCHANGE, 0,
       reinterpret_cast<LPARAM>(kColorSet)},
      {"cancelled session end", WM_ENDSESSION, FALSE, 0},
      {"size", WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)},
      {"paint", WM_PAINT, 0, 0},
      {"font change", WM_FONTCHANGE, 0, 0},
      {"an application message no part owns", WM_APP + 3, 0, 0},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    // std::nullopt for every case leaves each message to the host window's default processing.
    EXPECT_EQ(parts_->HandleWindowMessage(c.message, c.wparam, c.lparam), std::nullopt);
  }
  EXPECT_TRUE(messenger_.sent().empty());
}

}  // namespace
