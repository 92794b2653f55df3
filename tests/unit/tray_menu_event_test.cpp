// The tray menu through the bridge's hook: a right click opens the real menu,
// the probe's chooser picks an entry as a keyboard user would, and only a
// command above 0 reaches the application, as an int32 "trayMenu".
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge_test_support.h"
#include "common/utf.h"
#include "encodable_literals.h"
#include "standin/apps/probe/probe_menu_chooser.h"
#include "standin/apps/probe/probe_protocol.h"
#include "tray_test_support.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::DecodeEvents;
using bridge_test::Event;
using bridge_test::Reply;
// Literal tables: the wrapper's own conversions are explicit.
using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;

// The id is taken as a ready EncodableValue, so a case can hand in an int32, an int64 or a
// negative number and check which of them reaches the application.
EncodableValue Entry(const char* label, EncodableValue id, bool enabled = true) {
  return EncodableValue(EncodableMap{{EncodableValue("label"), EncodableValue(label)},
                                     {EncodableValue("id"), std::move(id)},
                                     {EncodableValue("enabled"), EncodableValue(enabled)}});
}

class TrayMenuEventTest : public BridgeTest {
 protected:
  // Writes a solid red 16x16 icon into this test's own folder, so each "setTray" call has a real
  // icon file to load.
  TrayMenuEventTest() { tray_test::WriteSolidIcon(icon_, 200, 0, 0); }

  // One resident icon stays in the tray for the whole suite, so each test's icon can come and go
  // without the notification area emptying between tests.
  static void SetUpTestSuite() { resident_ = new tray_test::ResidentIcon(); }
  static void TearDownTestSuite() {
    delete resident_;
    resident_ = nullptr;
  }

  // Each call replaces the whole tray, icon and item tree together, and the calling test stops at
  // once if the reply is not a success.
  void SetMenu(EncodableList items) {
    const EncodableMap settings{{EncodableValue("icon"), EncodableValue(ToUtf8(icon_))},
                                {EncodableValue("items"), EncodableValue(std::move(items))}};
    ASSERT_EQ(Call("setTray", EncodableValue(settings)).reply.kind, Reply::Kind::kSuccess);
  }

  // The tray's callback for `mouse`, with the chooser armed for `path`.
  std::vector<Event> Choose(const char* path, LPARAM mouse = WM_RBUTTONUP) {
    // The chooser is armed before the callback runs, because the menu opened inside
    // HandleWindowMessage stays open until the chooser picks an entry or presses Esc.
    probe::MenuChooser chooser;
    EXPECT_TRUE(chooser.Arm(*probe::ParseMenuPath(path)));
    // Events decoded from messages sent before the click, such as from "setTray", are erased by
    // this count, which treats each earlier sent message as one decoded event.
    const size_t before = messenger_.sent().size();
    // wParam carries the icon id and lParam the mouse message, as in the tray callback, and the
    // bridge must report the message handled with result 0.
    EXPECT_EQ(bridge_->HandleWindowMessage(kTrayCallbackMessage, kTrayIconId, mouse),
              std::optional<LRESULT>(0));
    std::vector<Event> events = DecodeEvents(messenger_);
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
    return events;
  }

  static tray_test::ResidentIcon* resident_;
  tray_test::TempFolder folder_;
  const std::wstring icon_ = folder_ / L"tray.ico";
};

tray_test::ResidentIcon* TrayMenuEventTest::resident_ = nullptr;

// A path lists 1-based positions joined by dots: "4.1" is the first entry inside the fourth
// entry's submenu, and "0" dismisses the menu with Esc.
struct ChoiceCase {
  const char* name;
  const char* path;
  std::optional<int32_t> command;  // the "trayMenu" argument, or no event
};

TEST_F(TrayMenuEventTest, OnlyAChosenCommandAboveZeroIsSentAsInt32) {
  // Positions in this tree: 2 is a separator, 3 is greyed, 4 is a submenu carrying its own id 99,
  // 5 has an int64 id, 6 has id 0, 7 has id -7 and 8 has INT32_MAX.
  SetMenu({Entry("Connect", EncodableValue(1)),
           EncodableValue(EncodableMap{{EncodableValue("separator"), EncodableValue(true)}}),
           Entry("Greyed", EncodableValue(3), false),
           EncodableValue(EncodableMap{
               {EncodableValue("label"), EncodableValue("Servers")},
               {EncodableValue("id"), EncodableValue(99)},
               {EncodableValue("children"), EncodableList{Entry("Frankfurt", EncodableValue(7))}}}),
           Entry("Too big", EncodableValue(int64_t{7})), Entry("Zero", EncodableValue(0)),
           Entry("Negative", EncodableValue(-7)), Entry("Largest", EncodableValue(INT32_MAX))});
  // For example, "4.1" opens Servers and picks Frankfurt, which gives 7, while "4" picks Servers
  // itself and must send nothing even though it carries id 99.
  const ChoiceCase cases[] = {
      {"enabled leaf", "1", 1},
      {"enabled leaf in a submenu", "4.1", 7},
      {"largest id", "8", INT32_MAX},
      {"separator", "2", std::nullopt},
      {"greyed entry", "3", std::nullopt},
      {"the submenu entry itself", "4", std::nullopt},
      {"an int64 id", "5", std::nullopt},
      {"id 0", "6", std::nullopt},
      {"a negative id", "7", std::nullopt},
      {"Esc", "0", std::nullopt},
  };
  // Choose opens the menu afresh for each case and returns only the events sent after that click,
  // so one case's event never counts toward the next.
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Event> events = Choose(c.path);
    // No command expected means no event at all, not an event with an empty argument.
    if (!c.command) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "trayMenu");
    EXPECT_FALSE(events[0].expects_reply);
    ASSERT_TRUE(events[0].argument.has_value());
    // An int64 here would fail even when the number matches, because the argument's variant type
    // is checked before its value.
    ASSERT_TRUE(std::holds_alternative<int32_t>(*events[0].argument)) << "int32, never int64";
    EXPECT_EQ(std::get<int32_t>(*events[0].argument), *c.command);
  }
}

// WM_CONTEXTMENU in lParam must open the same menu and send the same event as a right-button
// release.
TEST_F(TrayMenuEventTest, ContextMenuOpensTheMenuToo) {
  SetMenu({Entry("Connect", EncodableValue(5))});
  const std::vector<Event> events = Choose("1", WM_CONTEXTMENU);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "trayMenu");
  EXPECT_EQ(std::get<int32_t>(*events[0].argument), 5);
}

TEST_F(TrayMenuEventTest, AnEmptyOrLaterReplacedMenuTreeShowsWhatWasSetLast) {
  // An empty tree leaves nothing at position 1, so the chooser has nothing to pick and no event
  // follows.
  SetMenu({});
  EXPECT_TRUE(Choose("1").empty());

  SetMenu({Entry("Old", EncodableValue(1))});
  // Picking position 1 must give 2, which shows the second tree replaced the first; if it were
  // appended, "New" would sit at position 2.
  SetMenu({Entry("New", EncodableValue(2))});
  const std::vector<Event> events = Choose("1");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<int32_t>(*events[0].argument), 2);
}

}  // namespace
