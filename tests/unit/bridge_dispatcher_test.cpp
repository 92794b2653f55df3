// The "app/desktop" dispatcher, driven through a real channel with encoded
// calls, on a real hidden window.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "encodable_literals.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::EventNames;
using bridge_test::kChannel;
using bridge_test::PumpPending;
using bridge_test::Reply;
// Literal tables: the wrapper's own conversions are explicit.
using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;
using namespace std::string_literals;

using BridgeDispatchTest = BridgeTest;

// code and message stay empty for success and not-implemented replies, which carry neither.
struct DispatchCase {
  std::string method;
  std::optional<EncodableValue> arguments;  // empty: the call carries none
  Reply::Kind kind;
  std::string code;
  std::string message;
};

// Gives one case without arguments and one for each wrong value, all expecting the same error.
// With the five not_maps values that makes six cases.
std::vector<DispatchCase> WrongKindCases(const std::string& method,
                                         const std::vector<EncodableValue>& wrong_values,
                                         const std::string& code,
                                         const std::string& message) {
  std::vector<DispatchCase> cases{{method, std::nullopt, Reply::Kind::kError, code, message}};
  for (const EncodableValue& value : wrong_values) {
    cases.push_back({method, value, Reply::Kind::kError, code, message});
  }
  return cases;
}

// Each call, valid or not, is answered once, without error details, and a success carries null.
// The checks at the end show that none of these calls sent an event, and that the window is still
// hidden, since only "hide" ran.
TEST_F(BridgeDispatchTest, EveryCallGetsExactlyOneAnswer) {
  // Includes a list holding a map, which must not be unwrapped into the map it holds.
  const std::vector<EncodableValue> not_maps{EncodableValue(), EncodableValue("icon.ico"),
                                             EncodableValue(EncodableList{EncodableMap{}}),
                                             EncodableValue(int32_t{7}), EncodableValue(true)};
  const std::vector<EncodableValue> not_strings{
      EncodableValue(), EncodableValue(int32_t{1}), EncodableValue(EncodableList{"http://a"}),
      EncodableValue(EncodableMap{{"url", "http://a"}}), EncodableValue(true)};

  std::vector<DispatchCase> cases;
  // Three methods, each with six wrong-kind cases.
  for (const char* method : {"setTray", "notify", "setAutostart"}) {
    for (DispatchCase& c :
         WrongKindCases(method, not_maps, "bad_args", std::string(method) + " expects a map")) {
      cases.push_back(std::move(c));
    }
  }
  for (DispatchCase& c :
       WrongKindCases("openUrl", not_strings, "bad_args", "openUrl expects a string")) {
    cases.push_back(std::move(c));
  }
  // Each of these is a string, so it gets past the kind check. Each is still refused: empty,
  // scheme only, a single slash, a leading blank, and other schemes.
  for (const char* link : {"", "http://", "https:/x", " http://a", "ftp://a", "mailto:a@b.c"}) {
    cases.push_back({"openUrl", EncodableValue(link), Reply::Kind::kError, "bad_url",
                     "only http and https links are opened"});
  }
  // Names are matched exactly: letter case, blanks and an embedded NUL make another name.
  for (const std::string& method :
       {"Show"s, "QUIT"s, "settray"s, "Notify"s, "SETAUTOSTART"s, "openURL"s, "PickProgram"s,
        "getdiagnostics"s, "hide "s, " hide"s, "hide\0"s, ""s, "unknown"s}) {
    // Unknown names are answered as not implemented, with empty code and message, even when the
    // arguments are valid.
    cases.push_back({method, EncodableValue(EncodableMap{}), Reply::Kind::kNotImplemented, "", ""});
  }
  // A method that takes no arguments answers whatever comes with it.
  cases.push_back({"hide", std::nullopt, Reply::Kind::kSuccess, "", ""});
  for (const EncodableValue& value : not_maps) {
    cases.push_back({"hide", value, Reply::Kind::kSuccess, "", ""});
  }
  // An empty map, or a title of the wrong kind, still succeeds because the missing entries take
  // their defaults.
  cases.push_back({"notify", EncodableValue(EncodableMap{}), Reply::Kind::kSuccess, "", ""});
  cases.push_back({"notify",
                   EncodableValue(EncodableMap{{"title", int32_t{5}}, {"body", "Connected"}}),
                   Reply::Kind::kSuccess, "", ""});
  cases.push_back({"setTray", EncodableValue(EncodableMap{}), Reply::Kind::kSuccess, "", ""});

  for (const DispatchCase& c : cases) {
    // Prints the variant index of the arguments rather than the value itself.
    SCOPED_TRACE(testing::Message() << '"' << c.method << "\" with "
                                    << (c.arguments ? testing::PrintToString(c.arguments->index())
                                                    : std::string("no arguments")));
    const Outcome outcome = Call(c.method, c.arguments);
    ASSERT_EQ(outcome.reply_count, 1u);
    EXPECT_EQ(outcome.reply.kind, c.kind);
    EXPECT_EQ(outcome.reply.code, c.code);
    EXPECT_EQ(outcome.reply.message, c.message);
    EXPECT_FALSE(outcome.reply.has_details);
    if (c.kind == Reply::Kind::kSuccess) {
      EXPECT_TRUE(outcome.reply.value.IsNull());
    }
  }
  EXPECT_TRUE(messenger_.sent().empty());
  EXPECT_FALSE(::IsWindowVisible(hwnd()));
}

// quit answers success at once, while the window still exists, and only posts WM_CLOSE. The window
// goes away when that message is pumped, and that close is not reported to the application.
TEST_F(BridgeDispatchTest, QuitAnswersBeforeThePostedCloseDestroysTheWindow) {
  ASSERT_TRUE(messenger_.HasHandler(kChannel));

  const Outcome outcome = Call("quit", EncodableValue("ignored"));

  ASSERT_EQ(outcome.reply_count, 1u);
  EXPECT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
  EXPECT_TRUE(outcome.reply.value.IsNull());
  EXPECT_TRUE(::IsWindow(hwnd()));
  MSG pending;
  // PM_NOREMOVE leaves the WM_CLOSE queued, so that PumpPending delivers it.
  EXPECT_TRUE(::PeekMessageW(&pending, hwnd(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE));

  PumpPending();

  EXPECT_FALSE(::IsWindow(hwnd()));
  EXPECT_TRUE(messenger_.sent().empty()) << "the close that quit posted is not a close request";
}

TEST_F(BridgeDispatchTest, HideThenShowBringsTheWindowBackRestored) {
  // From both a normal and a minimised state, show must bring the window back visible, not
  // minimised, and in the foreground.
  for (const bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "minimised" : "normal");
    (void)::ShowWindow(hwnd(), minimised ? SW_MINIMIZE : SW_SHOWNORMAL);

    const Outcome hidden = Call("hide");
    ASSERT_EQ(hidden.reply_count, 1u);
    EXPECT_EQ(hidden.reply.kind, Reply::Kind::kSuccess);
    EXPECT_FALSE(::IsWindowVisible(hwnd()));

    const Outcome shown = Call("show", EncodableValue(EncodableMap{}));
    ASSERT_EQ(shown.reply_count, 1u);
    EXPECT_EQ(shown.reply.kind, Reply::Kind::kSuccess);
    EXPECT_TRUE(::IsWindowVisible(hwnd()));
    EXPECT_FALSE(::IsIconic(hwnd()));
    EXPECT_EQ(::GetForegroundWindow(), hwnd());
  }
  EXPECT_TRUE(messenger_.sent().empty()) << "show sends no event";
}

TEST_F(BridgeDispatchTest, DestroyingTheBridgeUnregistersTheChannel) {
  ASSERT_TRUE(messenger_.HasHandler(kChannel));
  // Detaches the parts from the window before they are destroyed, so the window holds no pointer
  // to them. Destroying them must remove the channel handler.
  window_.set_parts(nullptr);
  parts_.reset();
  EXPECT_FALSE(messenger_.HasHandler(kChannel));
}

}  // namespace
