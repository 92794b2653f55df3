// The bridge's hook into the main window's messages, on real windows.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "common/utf.h"
#include "common/window_geometry.h"
#include "tray_test_support.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::DecodeEvents;
using bridge_test::Event;
using bridge_test::EventNames;
using bridge_test::FakeMessenger;
using bridge_test::HookedWindow;
using bridge_test::kChannel;
using bridge_test::kInstanceId;
using bridge_test::Reply;

using Names = std::vector<std::string>;
using TrayHookTest = BridgeTest;

struct StyleCase {
  DWORD style;
  DWORD ex_style;
};

// Each style set changes how much of the window is frame, so asking for a 50 by 40 outer size, far
// below the minimum, must still leave a client area of exactly MinimumClientSize at the window's
// own DPI once the bridge handles that window's messages.
TEST_F(TrayHookTest, ShrinkingStopsAtTheMinimumClientAreaForTheCurrentStyles) {
  const StyleCase cases[] = {
      {WS_OVERLAPPEDWINDOW, 0},
      {WS_POPUP | WS_THICKFRAME, WS_EX_TOOLWINDOW},
      {WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, WS_EX_CLIENTEDGE},
  };
  for (const StyleCase& c : cases) {
    // The styles are printed in hex so that a failing case can be told apart.
    SCOPED_TRACE(testing::Message() << std::hex << c.style << ' ' << c.ex_style);
    FakeMessenger messenger;
    HookedWindow window(c.style, c.ex_style);
    // A bridge of its own is built for this window's handle, because the fixture's bridge is tied
    // to the fixture's window.
    DesktopBridge bridge(&messenger, window.hwnd(), kInstanceId);
    window.set_bridge(&bridge);

    // SetWindowPos sets the outer size, frame included, so the result is measured with
    // GetClientRect and not with the window rectangle.
    ASSERT_TRUE(::SetWindowPos(window.hwnd(), nullptr, 0, 0, 50, 40,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));

    RECT client{};
    ASSERT_TRUE(::GetClientRect(window.hwnd(), &client));
    // Taking the DPI from the window itself keeps the expectation right at any display scaling.
    const SIZE expected = MinimumClientSize(::GetDpiForWindow(window.hwnd()));
    EXPECT_EQ(client.right - client.left, expected.cx);
    EXPECT_EQ(client.bottom - client.top, expected.cy);
    // The bridge, declared after the window, is destroyed first, so the window is unhooked
    // beforehand and never holds a pointer to a destroyed bridge.
    window.set_bridge(nullptr);
  }
}

// Two closes in a row each return 0 and each produce their own closeRequested event, so none is
// merged or swallowed, while the shown window survives both.
TEST_F(TrayHookTest, EveryCloseBecomesACloseRequestAndTheWindowStays) {
  (void)::ShowWindow(hwnd(), SW_SHOWNOACTIVATE);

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
    // A close request is sent without waiting for an answer.
    EXPECT_FALSE(event.expects_reply);
  }
}

// The wparam travels on the registered activation message; honoured tells whether the window must
// be shown and one event sent.
struct ActivationCase {
  const char* name;
  WPARAM wparam;
  bool honoured;
};

// The setting of bit 32 in the second case leaves the low 32 bits equal to the instance id, so
// only a comparison of the whole value refuses it. Every case is consumed with 0, honoured or not.
TEST_F(TrayHookTest, ActivationNeedsTheWholeInstanceId) {
  const UINT activate = ::RegisterWindowMessageW(L"ZODEzedev.Activate");
  const ActivationCase cases[] = {
      {"other instance", static_cast<WPARAM>(kInstanceId + 1), false},
      {"same low 32 bits", static_cast<WPARAM>(kInstanceId | (uint64_t{1} << 32)), false},
      {"zero", 0, false},
      {"own instance", static_cast<WPARAM>(kInstanceId), true},
  };
  for (const ActivationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's messenger keeps everything across cases, so each case counts only what it
    // added.
    const size_t sent_before = messenger_.sent().size();

    // A value of 0 means the bridge handled the message; nullopt would hand it on.
    EXPECT_EQ(bridge_->HandleWindowMessage(activate, c.wparam, 0), std::optional<LRESULT>(0));

    // The refused cases come first and expect the window still hidden; once the last case shows
    // it, it stays shown.
    EXPECT_EQ(::IsWindowVisible(hwnd()) != FALSE, c.honoured);
    EXPECT_EQ(messenger_.sent().size() - sent_before, c.honoured ? 1u : 0u);
  }
  const std::vector<Event> events = DecodeEvents(messenger_);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "shown");
  ASSERT_TRUE(events[0].argument.has_value());
  EXPECT_TRUE(events[0].argument->IsNull());
  // An honoured activation also brings the window to the foreground.
  EXPECT_EQ(::GetForegroundWindow(), hwnd());
}

struct TrayCallbackCase {
  const char* name;
  LPARAM lparam;
  Names events;
};

// Every notification on the tray message is consumed with 0, but only a left button release or a
// balloon click reports trayClicked. With 3 in the high word the release is still reported, so
// only the low word is taken as the notification. A fresh messenger per case keeps each case's
// events apart.
TEST_F(TrayHookTest, TrayCallbacksAreAllConsumedAndClicksReported) {
  const TrayCallbackCase cases[] = {
      {"left button up", WM_LBUTTONUP, {"trayClicked"}},
      {"balloon click", NIN_BALLOONUSERCLICK, {"trayClicked"}},
      {"left button up, high word set", MAKELPARAM(WM_LBUTTONUP, 3), {"trayClicked"}},
      {"left button down", WM_LBUTTONDOWN, {}},
      {"double click", WM_LBUTTONDBLCLK, {}},
      {"mouse move", WM_MOUSEMOVE, {}},
      {"balloon shown", NIN_BALLOONSHOW, {}},
      {"balloon timeout", NIN_BALLOONTIMEOUT, {}},
  };
  for (const TrayCallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMessenger messenger;
    DesktopBridge bridge(&messenger, hwnd(), kInstanceId);

    EXPECT_EQ(bridge.HandleWindowMessage(WM_APP + 1, kTrayIconId, c.lparam),
              std::optional<LRESULT>(0));

    EXPECT_EQ(EventNames(messenger), c.events);
  }
}

struct PassCase {
  const char* name;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

TEST_F(TrayHookTest, OrdinaryMessagesAndSettingChangesPassThrough) {
  // Static arrays keep the pointers passed as LPARAM valid for the whole test.
  static const wchar_t kColorSet[] = L"ImmersiveColorSet";
  static const wchar_t kColorSetLower[] = L"immersivecolorset";
  // The lower-case name counts as another setting, so the theme setting's name is matched exactly
  // as written. A change with no name at all, and WM_APP + 2, just past the tray message, are
  // handed on too.
  const PassCase cases[] = {
      {"theme change without a tray icon", WM_SETTINGCHANGE, 0,
       reinterpret_cast<LPARAM>(kColorSet)},
      {"other setting", WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kColorSetLower)},
      {"setting change without a name", WM_SETTINGCHANGE, SPI_SETWORKAREA, 0},
      {"size", WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)},
      {"paint", WM_PAINT, 0, 0},
      {"next application message", WM_APP + 2, 0, 0},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bridge_->HandleWindowMessage(c.message, c.wparam, c.lparam), std::nullopt);
  }
  // Not one of these messages sent anything.
  EXPECT_TRUE(messenger_.sent().empty());
}

TEST_F(TrayHookTest, TaskbarRestartPutsTheIconBackAndKeepsItCounted) {
  tray_test::TempFolder folder;
  const std::wstring icon = folder / L"tray.ico";
  tray_test::WriteSolidIcon(icon, 200, 0, 0);
  const flutter::EncodableMap settings{
      {flutter::EncodableValue("icon"), flutter::EncodableValue(ToUtf8(icon))},
      {flutter::EncodableValue("tooltip"), flutter::EncodableValue("Tovarin")}};
  // The icon path is passed as UTF-8, and the shell must hold the icon before the restart is
  // simulated.
  ASSERT_EQ(Call("setTray", flutter::EncodableValue(settings)).reply.kind, Reply::Kind::kSuccess);
  ASSERT_TRUE(tray_test::ShellHoldsIcon(hwnd()));
  const UINT taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");

  // A new taskbar knows no icons.
  tray_test::ForgetIcon(hwnd());
  // The icon is removed behind the bridge's back, so only the bridge's own re-adding can bring it
  // back.
  ASSERT_FALSE(tray_test::ShellHoldsIcon(hwnd()));
  EXPECT_EQ(bridge_->HandleWindowMessage(taskbar_created, 0, 0), std::optional<LRESULT>(0));
  EXPECT_TRUE(tray_test::ShellHoldsIcon(hwnd()));

  // The message again while the shell still holds the icon, as Wine's own
  // broadcast does: the add is refused, yet "quit" must still remove it.
  EXPECT_EQ(bridge_->HandleWindowMessage(taskbar_created, 0, 0), std::optional<LRESULT>(0));
  EXPECT_TRUE(tray_test::ShellHoldsIcon(hwnd()));
  ASSERT_EQ(Call("quit").reply.kind, Reply::Kind::kSuccess);
  EXPECT_FALSE(tray_test::ShellHoldsIcon(hwnd()));
  // Re-adding the icon and removing it on quit send no events.
  EXPECT_TRUE(messenger_.sent().empty());
}

}  // namespace
