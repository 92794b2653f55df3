// The events as the application receives them from the parts' reports: a
// right click opens the real tray menu, the probe's chooser picks an entry as
// a keyboard user would, and only a command above 0 reaches the application,
// as an int32 "trayMenu"; once the application has quit, nothing reaches it.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge_test_support.h"
#include "common/hand_over.h"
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

// The id is passed as an EncodableValue so that cases can choose int32, int64, zero or negative
// ids.
EncodableValue Entry(const char* label, EncodableValue id, bool enabled = true) {
  return EncodableValue(EncodableMap{{EncodableValue("label"), EncodableValue(label)},
                                     {EncodableValue("id"), std::move(id)},
                                     {EncodableValue("enabled"), EncodableValue(enabled)}});
}

class BridgeEventsTest : public BridgeTest {
 protected:
  // Each test writes its own icon file into its temporary folder, for setTray to load.
  BridgeEventsTest() { tray_test::WriteSolidIcon(icon_, 200, 0, 0); }

  // One ResidentIcon for the whole suite: made before the first test and deleted after the last.
  static void SetUpTestSuite() { resident_ = new tray_test::ResidentIcon(); }
  static void TearDownTestSuite() {
    delete resident_;
    resident_ = nullptr;
  }

  // Sends the icon path as UTF-8 with the items. The ASSERT returns only from this helper.
  void SetMenu(EncodableList items) {
    const EncodableMap settings{{EncodableValue("icon"), EncodableValue(ToUtf8(icon_))},
                                {EncodableValue("items"), EncodableValue(std::move(items))}};
    ASSERT_EQ(Call("setTray", EncodableValue(settings)).reply.kind, Reply::Kind::kSuccess);
  }

  // The tray's callback for `mouse`, with the chooser armed for `path`.
  std::vector<Event> Choose(const char* path, LPARAM mouse = WM_RBUTTONUP) {
    // Armed before the callback, so that the menu the callback opens is walked by the path. "1" is
    // the first entry, "4.1" the first child of the fourth, and "0" is Esc.
    probe::MenuChooser chooser;
    EXPECT_TRUE(chooser.Arm(*probe::ParseMenuPath(path)));
    // Counts the messages already sent, so that only the events from this one callback are
    // returned.
    const size_t before = messenger_.sent().size();
    // The parts must handle the tray callback and return 0.
    EXPECT_EQ(parts_->HandleWindowMessage(kTrayCallbackMessage, kTrayIconId, mouse),
              std::optional<LRESULT>(0));
    return EventsFrom(before);
  }

  static tray_test::ResidentIcon* resident_;
  tray_test::TempFolder folder_;
  // Built from folder_, which is declared first and so is constructed first.
  const std::wstring icon_ = folder_ / L"tray.ico";
};

tray_test::ResidentIcon* BridgeEventsTest::resident_ = nullptr;

struct ChoiceCase {
  const char* name;
  const char* path;
  std::optional<int32_t> command;  // the "trayMenu" argument, or no event
};

// Positions: 1 Connect, 2 separator, 3 greyed, 4 submenu (its own id 99 is never sent), 5 int64
// id, 6 zero, 7 negative, 8 INT32_MAX. Only an enabled leaf with an int32 id above 0 produces an
// event.
TEST_F(BridgeEventsTest, OnlyAChosenCommandAboveZeroIsSentAsInt32) {
  SetMenu({Entry("Connect", EncodableValue(1)),
           EncodableValue(EncodableMap{{EncodableValue("separator"), EncodableValue(true)}}),
           Entry("Greyed", EncodableValue(3), false),
           EncodableValue(EncodableMap{
               {EncodableValue("label"), EncodableValue("Servers")},
               {EncodableValue("id"), EncodableValue(99)},
               {EncodableValue("children"), EncodableList{Entry("Frankfurt", EncodableValue(7))}}}),
           Entry("Too big", EncodableValue(int64_t{7})), Entry("Zero", EncodableValue(0)),
           Entry("Negative", EncodableValue(-7)), Entry("Largest", EncodableValue(INT32_MAX))});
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
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Event> events = Choose(c.path);
    if (!c.command) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "trayMenu");
    EXPECT_FALSE(events[0].expects_reply);
    ASSERT_TRUE(events[0].argument.has_value());
    // An int64 would mean the id had been widened on the way back.
    ASSERT_TRUE(std::holds_alternative<int32_t>(*events[0].argument)) << "int32, never int64";
    EXPECT_EQ(std::get<int32_t>(*events[0].argument), *c.command);
  }
}

TEST_F(BridgeEventsTest, ContextMenuOpensTheMenuToo) {
  SetMenu({Entry("Connect", EncodableValue(5))});
  // WM_CONTEXTMENU as the mouse code must open the same menu as a right-button release does.
  const std::vector<Event> events = Choose("1", WM_CONTEXTMENU);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "trayMenu");
  EXPECT_EQ(std::get<int32_t>(*events[0].argument), 5);
}

TEST_F(BridgeEventsTest, AnEmptyOrLaterReplacedMenuTreeShowsWhatWasSetLast) {
  // An empty item list gives a menu with nothing to pick, so path "1" yields no event.
  SetMenu({});
  EXPECT_TRUE(Choose("1").empty());

  SetMenu({Entry("Old", EncodableValue(1))});
  // The second setTray replaces the first menu, so "1" now picks id 2.
  SetMenu({Entry("New", EncodableValue(2))});
  const std::vector<Event> events = Choose("1");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<int32_t>(*events[0].argument), 2);
}

TEST_F(BridgeEventsTest, OnceTheApplicationHasQuitNothingReachesIt) {
  SetMenu({Entry("Connect", EncodableValue(5))});
  const UINT activate = ::RegisterWindowMessageW(L"ZODEzedev.Activate");
  // Every report of every part, each of which is an event before "quit".
  const auto report_everything = [&] {
    (void)Choose("1");
    (void)Choose("0", WM_LBUTTONUP);
    (void)parts_->HandleWindowMessage(WM_CLOSE, 0, 0);
    (void)parts_->HandleWindowMessage(activate, static_cast<WPARAM>(bridge_test::kInstanceId), 0);
    parts_->ReceiveHandOver(HandOver{{"a"}, "C:\\"});
    (void)parts_->HandleWindowMessage(WM_QUERYENDSESSION, 0, 0);
    (void)parts_->HandleWindowMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  };
  report_everything();
  const std::vector<std::string> before_quit = bridge_test::EventNames(messenger_);
  EXPECT_EQ(before_quit,
            (std::vector<std::string>{"trayMenu", "trayClicked", "closeRequested", "shown",
                                      "secondInstance", "shown", "sessionEnding", "suspending"}));

  // The WM_CLOSE that quit posted is removed unhandled, so the window and its parts stay alive for
  // the second round.
  ASSERT_EQ(Call("quit").reply.kind, Reply::Kind::kSuccess);
  MSG posted;
  ASSERT_TRUE(::PeekMessageW(&posted, hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  report_everything();

  // Not a single event may be sent after quit, whatever the parts report.
  EXPECT_EQ(messenger_.sent().size(), before_quit.size());
}

}  // namespace
