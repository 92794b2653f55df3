// What each method of the "app/desktop" channel reads from its arguments:
// entries that are missing or of another kind take their defaults. The typed
// lookups they are built on come first.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/encodable_lookup.h"
#include "bridge/method_arguments.h"
#include "encodable_literals.h"
#include "tray_menu_items.h"

namespace {

// Literal tables: the wrapper's own conversions are explicit.
using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;
using tray_test::Item;
using tray_test::Items;
using tray_test::Separator;
using tray_test::Submenu;

}  // namespace

bool operator==(const TrayMenuItem& a, const TrayMenuItem& b) {
  return a.id == b.id && a.label == b.label && a.enabled == b.enabled && a.checked == b.checked &&
         a.separator == b.separator && a.children == b.children;
}

void PrintTo(const TrayMenuItem& item, std::ostream* out) {
  *out << "{id " << item.id << ", label of " << item.label.size() << " units"
       << (item.enabled ? "" : ", greyed") << (item.checked ? ", checked" : "")
       << (item.separator ? ", separator" : "") << ", children [";
  for (const TrayMenuItem& child : item.children) {
    PrintTo(child, out);
    *out << ' ';
  }
  *out << "]}";
}

namespace {

// Text beyond ASCII, as the channel carries it and as Windows takes it.
constexpr char kCyrillicUtf8[] = "\xD0\x9A\xD0\xB5\xD1\x81\xD1\x82\xD1\x80\xD0\xB0 \xC3\xBC";
constexpr wchar_t kCyrillicUtf16[] = L"\u041a\u0435\u0441\u0442\u0440\u0430 \u00fc";

const EncodableMap& SampleMap() {
  static const EncodableMap map{
      {EncodableValue("title"), EncodableValue("Kestrane")},
      {EncodableValue("on"), EncodableValue(true)},
      {EncodableValue("off"), EncodableValue(false)},
      {EncodableValue("one"), EncodableValue(int32_t{1})},
      {EncodableValue("big"), EncodableValue(int64_t{1})},
      {EncodableValue("ratio"), EncodableValue(1.5)},
      {EncodableValue("bytes"), EncodableValue(std::vector<uint8_t>{1})},
      {EncodableValue("none"), EncodableValue()},
      {EncodableValue("nested"), EncodableValue(EncodableMap{})},
      {EncodableValue("items"), EncodableValue(EncodableList{EncodableValue(1), "a"})},
      {EncodableValue(int32_t{5}), EncodableValue("five")},
      {EncodableValue(EncodableList{"key"}), EncodableValue("list key")},
  };
  return map;
}

struct LookupCase {
  const char* key;
  std::optional<std::string> string;
  std::optional<bool> boolean;
  std::optional<EncodableList> list;
};

TEST(BridgeMethodArgumentsTest, LookupFindsOnlyTheExactAlternativeUnderAStringKey) {
  const LookupCase cases[] = {
      {"title", "Kestrane", std::nullopt, std::nullopt},
      {"on", std::nullopt, true, std::nullopt},
      {"off", std::nullopt, false, std::nullopt},
      {"items", std::nullopt, std::nullopt, EncodableList{EncodableValue(1), "a"}},
      {"one", std::nullopt, std::nullopt, std::nullopt},
      {"big", std::nullopt, std::nullopt, std::nullopt},
      {"ratio", std::nullopt, std::nullopt, std::nullopt},
      {"bytes", std::nullopt, std::nullopt, std::nullopt},
      {"none", std::nullopt, std::nullopt, std::nullopt},
      {"nested", std::nullopt, std::nullopt, std::nullopt},
      {"Title", std::nullopt, std::nullopt, std::nullopt},
      {"missing", std::nullopt, std::nullopt, std::nullopt},
      {"5", std::nullopt, std::nullopt, std::nullopt},
      {"key", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetString(SampleMap(), c.key), c.string);
    EXPECT_EQ(GetBool(SampleMap(), c.key), c.boolean);
    EXPECT_EQ(GetList(SampleMap(), c.key), c.list);
  }
}

TEST(BridgeMethodArgumentsTest, FindAlternativeTellsInt32FromInt64) {
  const int32_t* one = FindAlternative<int32_t>(SampleMap(), "one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(*one, 1);
  EXPECT_EQ(FindAlternative<int32_t>(SampleMap(), "big"), nullptr);
}

struct NotifyCase {
  const char* name;
  EncodableMap map;
  std::wstring title;
  std::wstring body;
};

TEST(BridgeMethodArgumentsTest, NotifyReadsTitleAndBodyStrings) {
  const NotifyCase cases[] = {
      {"both", {{"title", "Kestrane"}, {"body", "Connected"}}, L"Kestrane", L"Connected"},
      {"none", {}, L"", L""},
      {"non-ASCII", {{"title", kCyrillicUtf8}, {"body", ""}}, kCyrillicUtf16, L""},
      {"malformed UTF-8", {{"title", "a\xFF"}}, L"a\xFFFD", L""},
      {"embedded NUL", {{"body", std::string("a\0b", 3)}}, L"", std::wstring(L"a\0b", 3)},
      {"wrong kinds", {{"title", int32_t{5}}, {"body", EncodableList{"Connected"}}}, L"", L""},
      {"null values", {{"title", EncodableValue()}, {"body", EncodableValue()}}, L"", L""},
      {"keys differ in case", {{"Title", "x"}, {"BODY", "y"}}, L"", L""},
      {"keys of another kind",
       {{int32_t{1}, "x"}, {EncodableValue(EncodableList{"body"}), "y"}},
       L"",
       L""},
  };
  for (const NotifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const NotifyArguments read = ReadNotifyArguments(c.map);
    EXPECT_EQ(read.title, c.title);
    EXPECT_EQ(read.body, c.body);
  }
}

struct AutostartCase {
  const char* name;
  EncodableMap map;
  bool enabled;
  std::wstring command;
};

TEST(BridgeMethodArgumentsTest, AutostartReadsAnExactBoolAndACommandString) {
  const AutostartCase cases[] = {
      {"enabled",
       {{"enabled", true}, {"command", "C:\\k.exe --autostart"}},
       true,
       L"C:\\k.exe --autostart"},
      {"disabled", {{"enabled", false}, {"command", "C:\\k.exe"}}, false, L"C:\\k.exe"},
      {"none", {}, false, L""},
      {"enabled as the integer 1", {{"enabled", int32_t{1}}}, false, L""},
      {"enabled as a string", {{"enabled", "true"}}, false, L""},
      {"command not a string", {{"enabled", true}, {"command", int64_t{5}}}, true, L""},
      {"non-ASCII command", {{"command", kCyrillicUtf8}}, false, kCyrillicUtf16},
  };
  for (const AutostartCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AutostartArguments read = ReadAutostartArguments(c.map);
    EXPECT_EQ(read.enabled, c.enabled);
    EXPECT_EQ(read.command, c.command);
  }
}

struct PickProgramCase {
  const char* name;
  std::optional<EncodableValue> arguments;  // empty: the call carries none
  bool dialog;
  std::wstring title;
  std::wstring label;
};

TEST(BridgeMethodArgumentsTest, PickProgramShowsADialogOnlyForAMap) {
  const PickProgramCase cases[] = {
      {"title and label",
       EncodableValue(EncodableMap{{"title", kCyrillicUtf8}, {"label", "Programs"}}), true,
       kCyrillicUtf16, L"Programs"},
      {"empty map", EncodableValue(EncodableMap{}), true, L"", L""},
      {"wrong kinds", EncodableValue(EncodableMap{{"title", true}, {"label", 1.5}}), true, L"",
       L""},
      {"no arguments", std::nullopt, false, L"", L""},
      {"null", EncodableValue(), false, L"", L""},
      {"a string", EncodableValue("Choose"), false, L"", L""},
      {"a list holding a map", EncodableValue(EncodableList{EncodableMap{{"title", "x"}}}), false,
       L"", L""},
  };
  for (const PickProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PickProgramArguments> read =
        ReadPickProgramArguments(c.arguments ? &*c.arguments : nullptr);
    ASSERT_EQ(read.has_value(), c.dialog);
    if (read) {
      EXPECT_EQ(read->title, c.title);
      EXPECT_EQ(read->label, c.label);
    }
  }
}

EncodableMap Map(std::initializer_list<std::pair<const char*, test_support::Value>> entries) {
  EncodableMap map;
  for (const auto& [key, value] : entries) {
    map[EncodableValue(std::string(key))] = value;
  }
  return map;
}

struct MenuCase {
  const char* name;
  EncodableList list;
  Items expected;
};

TEST(BridgeMethodArgumentsTest, MenuItemsAreReadByTheirRules) {
  const MenuCase cases[] = {
      {"empty list", {}, {}},
      {"elements that are not maps are skipped, the rest keep their order",
       {EncodableValue(1), EncodableValue(Map({{"id", 1}, {"label", "A"}})), EncodableValue("x"),
        EncodableValue(), EncodableValue(EncodableList{EncodableValue(Map({{"id", 9}}))}),
        EncodableValue(Map({{"id", 2}}))},
       {Item(1, L"A"), Item(2, L"")}},
      {"an empty map is an enabled, unchecked entry 0 without text",
       {EncodableValue(EncodableMap{})},
       {Item(0, L"")}},
      {"every key of its own kind",
       {EncodableValue(Map({{"id", -3},
                            {"label", "Conn\xc3\xa9xion \xf0\x9f\x98\x80"},
                            {"enabled", false},
                            {"checked", true},
                            {"separator", false}}))},
       {Item(-3, L"Conn\u00e9xion \U0001F600", false, true)}},
      {"wrong alternatives take the defaults",
       {EncodableValue(Map({{"id", "5"},
                            {"label", 5},
                            {"enabled", 0},
                            {"checked", 1},
                            {"separator", "true"},
                            {"children", EncodableValue(Map({{"id", 1}}))}})),
        EncodableValue(Map({{"id", 5.0}, {"enabled", "false"}, {"checked", EncodableValue()}})),
        EncodableValue(Map({{"id", true}, {"label", EncodableList{EncodableValue("A")}}}))},
       {Item(0, L""), Item(0, L""), Item(0, L"")}},
      {"an int64 id counts as missing, however small",
       {EncodableValue(Map({{"id", int64_t{1} << 40}, {"label", "big"}})),
        EncodableValue(Map({{"id", int64_t{5}}, {"label", "small"}}))},
       {Item(0, L"big"), Item(0, L"small")}},
      {"keys are exact and case-sensitive; other keys are ignored",
       {EncodableValue(Map({{"ID", 5}, {"Label", "x"}, {"enabled ", false}, {"extra", 1}})),
        EncodableValue(EncodableMap{{EncodableValue(1), EncodableValue("one")},
                                    {EncodableValue("id"), EncodableValue(4)}})},
       {Item(0, L""), Item(4, L"")}},
      {"a separator keeps what it was given; the builder ignores it",
       {EncodableValue(Map({{"separator", true},
                            {"label", "x"},
                            {"id", 4},
                            {"children", EncodableList{EncodableValue(Map({{"id", 1}}))}}}))},
       {Item(4, L"x", true, false, true, {Item(1, L"")})}},
      {"empty and map-less children make no submenu",
       {EncodableValue(Map({{"id", 3}, {"children", EncodableList{}}})),
        EncodableValue(
            Map({{"id", 4}, {"children", EncodableList{EncodableValue(1), EncodableValue("x")}}}))},
       {Item(3, L""), Item(4, L"")}},
      {"children are parsed by the same rules, and two items may share an id",
       {EncodableValue(
           Map({{"label", "Sub"},
                {"id", 8},
                {"children",
                 EncodableList{EncodableValue(Map({{"id", 7}, {"checked", true}})),
                               EncodableValue("skip"), EncodableValue(Map({{"separator", true}})),
                               EncodableValue(Map({{"id", 7}, {"enabled", 0}}))}}}))},
       {Submenu(L"Sub", {Item(7, L"", true, true), Separator(), Item(7, L"")}, 8)}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadMenuItems(c.list), c.expected);
  }
}

TEST(BridgeMethodArgumentsTest, MenuNestingDepthIsNotLimited) {
  constexpr int kDepth = 200;
  EncodableList list{EncodableValue(Map({{"id", kDepth}}))};
  for (int level = kDepth - 1; level > 0; --level) {
    list = EncodableList{EncodableValue(Map({{"id", level}, {"children", list}}))};
  }

  const Items items = ReadMenuItems(list);

  const Items* level = &items;
  for (int depth = 1; depth <= kDepth; ++depth) {
    ASSERT_EQ(level->size(), 1u) << depth;
    EXPECT_EQ(level->front().id, depth);
    level = &level->front().children;
  }
  EXPECT_TRUE(level->empty());
}

struct TrayCase {
  const char* name;
  EncodableMap map;
  std::wstring icon_path;
  std::wstring tooltip;
  bool rtl;
  Items menu_items;
};

TEST(BridgeMethodArgumentsTest, TraySettingsResetEveryKeyLeftOut) {
  const TrayCase cases[] = {
      {"everything",
       Map({{"icon", "C:\\tray.ico"},
            {"tooltip", kCyrillicUtf8},
            {"rtl", true},
            {"items", EncodableList{EncodableValue(Map({{"id", 1}, {"label", "A"}}))}}}),
       L"C:\\tray.ico",
       kCyrillicUtf16,
       true,
       {Item(1, L"A")}},
      {"nothing", {}, L"", L"", false, {}},
      {"wrong kinds",
       Map({{"icon", 1},
            {"tooltip", EncodableList{EncodableValue("x")}},
            {"rtl", 1},
            {"items", EncodableValue(Map({{"id", 1}}))}}),
       L"",
       L"",
       false,
       {}},
      {"an empty list is no menu", Map({{"items", EncodableList{}}}), L"", L"", false, {}},
  };
  for (const TrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TraySettings read = ReadTraySettings(c.map);
    EXPECT_EQ(read.icon_path, c.icon_path);
    EXPECT_EQ(read.tooltip, c.tooltip);
    EXPECT_EQ(read.rtl, c.rtl);
    EXPECT_EQ(read.menu_items, c.menu_items);
  }
}

}  // namespace
