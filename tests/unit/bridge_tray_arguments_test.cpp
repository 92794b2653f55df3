// What "setTray" reads from its arguments: the icon's settings and the menu
// tree, each entry by the same rules at any depth, text as UTF-16 with
// malformed UTF-8 replaced. Pure: these run natively too.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/tray_arguments.h"
#include "encodable_literals.h"
#include "tray_menu_items.h"

namespace {

using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;
using tray_test::Item;
using tray_test::Items;
using tray_test::Separator;
using tray_test::Submenu;

}  // namespace

// Every field is compared. children is compared through vector equality, which calls this operator
// again for each nested item at any depth.
bool operator==(const TrayMenuItem& a, const TrayMenuItem& b) {
  return a.id == b.id && a.label == b.label && a.enabled == b.enabled && a.checked == b.checked &&
         a.separator == b.separator && a.children == b.children;
}

// Google Test calls PrintTo to show values in failure messages. A label is UTF-16, so only its
// length in units is printed, and children are printed by recursion.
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

// The tooltip test expects ReadTraySettings to turn this UTF-8 text into exactly the UTF-16 text
// on the next line.
constexpr char kCyrillicUtf8[] = "\xD0\x9A\xD0\xB5\xD1\x81\xD1\x82\xD1\x80\xD0\xB0 \xC3\xBC";
constexpr char16_t kCyrillicUtf16[] = u"\u041a\u0435\u0441\u0442\u0440\u0430 \u00fc";

// Each key becomes a string EncodableValue. Because map[] assigns, a later duplicate key replaces
// an earlier one.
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

TEST(BridgeTrayArgumentsTest, MenuItemsAreReadByTheirRules) {
  // The malformed label is split into two literals because "\x80A" would otherwise be read as a
  // single hex escape. The cut-short sequence before "A" and the lone 0xFF each become one U+FFFD.
  // Mistyped values keep their defaults: enabled stays true for 0, checked stays false for 1, and
  // id is 0 for a string, a double, a bool or an int64.
  const MenuCase cases[] = {
      {"empty list", {}, {}},
      {"elements that are not maps are skipped, the rest keep their order",
       {EncodableValue(1), EncodableValue(Map({{"id", 1}, {"label", "A"}})), EncodableValue("x"),
        EncodableValue(), EncodableValue(EncodableList{EncodableValue(Map({{"id", 9}}))}),
        EncodableValue(Map({{"id", 2}}))},
       {Item(1, u"A"), Item(2, u"")}},
      {"an empty map is an enabled, unchecked entry 0 without text",
       {EncodableValue(EncodableMap{})},
       {Item(0, u"")}},
      {"every key of its own kind",
       {EncodableValue(Map({{"id", -3},
                            {"label", "Conn\xc3\xa9xion \xf0\x9f\x98\x80"},
                            {"enabled", false},
                            {"checked", true},
                            {"separator", false}}))},
       {Item(-3, u"Conn\u00e9xion \U0001F600", false, true)}},
      {"malformed UTF-8 in a label is replaced, the text after it kept",
       {EncodableValue(Map({{"id", 1},
                            {"label",
                             "ok\xF1\x80"
                             "A\xFF"}}))},
       {Item(1, u"ok\uFFFDA\uFFFD")}},
      {"wrong alternatives take the defaults",
       {EncodableValue(Map({{"id", "5"},
                            {"label", 5},
                            {"enabled", 0},
                            {"checked", 1},
                            {"separator", "true"},
                            {"children", EncodableValue(Map({{"id", 1}}))}})),
        EncodableValue(Map({{"id", 5.0}, {"enabled", "false"}, {"checked", EncodableValue()}})),
        EncodableValue(Map({{"id", true}, {"label", EncodableList{EncodableValue("A")}}}))},
       {Item(0, u""), Item(0, u""), Item(0, u"")}},
      {"an int64 id counts as missing, however small",
       {EncodableValue(Map({{"id", int64_t{1} << 40}, {"label", "big"}})),
        EncodableValue(Map({{"id", int64_t{5}}, {"label", "small"}}))},
       {Item(0, u"big"), Item(0, u"small")}},
      {"keys are exact and case-sensitive; other keys are ignored",
       {EncodableValue(Map({{"ID", 5}, {"Label", "x"}, {"enabled ", false}, {"extra", 1}})),
        EncodableValue(EncodableMap{{EncodableValue(1), EncodableValue("one")},
                                    {EncodableValue("id"), EncodableValue(4)}})},
       {Item(0, u""), Item(4, u"")}},
      {"a separator keeps what it was given; the builder ignores it",
       {EncodableValue(Map({{"separator", true},
                            {"label", "x"},
                            {"id", 4},
                            {"children", EncodableList{EncodableValue(Map({{"id", 1}}))}}}))},
       {Item(4, u"x", true, false, true, {Item(1, u"")})}},
      {"empty and map-less children make no submenu",
       {EncodableValue(Map({{"id", 3}, {"children", EncodableList{}}})),
        EncodableValue(
            Map({{"id", 4}, {"children", EncodableList{EncodableValue(1), EncodableValue("x")}}}))},
       {Item(3, u""), Item(4, u"")}},
      {"children are parsed by the same rules, and two items may share an id",
       {EncodableValue(
           Map({{"label", "Sub"},
                {"id", 8},
                {"children",
                 EncodableList{EncodableValue(Map({{"id", 7}, {"checked", true}})),
                               EncodableValue("skip"), EncodableValue(Map({{"separator", true}})),
                               EncodableValue(Map({{"id", 7}, {"enabled", 0}}))}}}))},
       {Submenu(u"Sub", {Item(7, u"", true, true), Separator(), Item(7, u"")}, 8)}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadMenuItems(c.list), c.expected);
  }
}

TEST(BridgeTrayArgumentsTest, MenuNestingDepthIsNotLimited) {
  constexpr int kDepth = 200;
  // The chain is built from the inside out. It starts with the deepest item, id 200, and wraps it
  // in levels 199 down to 1, so the outermost item has id 1.
  EncodableList list{EncodableValue(Map({{"id", kDepth}}))};
  for (int level = kDepth - 1; level > 0; --level) {
    list = EncodableList{EncodableValue(Map({{"id", level}, {"children", list}}))};
  }

  const Items items = ReadMenuItems(list);

  const Items* level = &items;
  // Walking down, each level must hold one item whose id equals its depth, and the item at depth
  // 200 must have no children.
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
  std::u16string icon_path;
  std::u16string tooltip;
  bool rtl;
  Items menu_items;
};

// Every setting is read fresh from the map, so a missing or mistyped key gives its default: an
// empty path or tooltip, rtl false, and no items. For example, rtl given as 1 or items given as a
// map both read as defaults.
TEST(BridgeTrayArgumentsTest, TraySettingsResetEveryKeyLeftOut) {
  const TrayCase cases[] = {
      {"everything",
       Map({{"icon", "C:\\tray.ico"},
            {"tooltip", kCyrillicUtf8},
            {"rtl", true},
            {"items", EncodableList{EncodableValue(Map({{"id", 1}, {"label", "A"}}))}}}),
       u"C:\\tray.ico",
       kCyrillicUtf16,
       true,
       {Item(1, u"A")}},
      {"nothing", {}, u"", u"", false, {}},
      {"wrong kinds",
       Map({{"icon", 1},
            {"tooltip", EncodableList{EncodableValue("x")}},
            {"rtl", 1},
            {"items", EncodableValue(Map({{"id", 1}}))}}),
       u"",
       u"",
       false,
       {}},
      {"an empty list is no menu", Map({{"items", EncodableList{}}}), u"", u"", false, {}},
  };
  for (const TrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each field is checked on its own, so a failure names the one field that was read wrong.
    const TraySettings read = ReadTraySettings(c.map);
    EXPECT_EQ(read.icon_path, c.icon_path);
    EXPECT_EQ(read.tooltip, c.tooltip);
    EXPECT_EQ(read.rtl, c.rtl);
    EXPECT_EQ(read.menu_items, c.menu_items);
  }
}

}  // namespace
