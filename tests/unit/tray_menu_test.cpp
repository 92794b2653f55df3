// The tray menu model: the item maps of "setTray" parsed into a tree, and the
// real popup menu built from it, read back entry by entry.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "encodable_literals.h"
#include "tray/tray_menu.h"

namespace {

// Literal tables: the wrapper's own conversions are explicit.
using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;
using Items = std::vector<TrayMenuItem>;

TrayMenuItem Item(int32_t id,
                  std::wstring label,
                  bool enabled = true,
                  bool checked = false,
                  bool separator = false,
                  Items children = {}) {
  TrayMenuItem item;
  item.id = id;
  item.label = std::move(label);
  item.enabled = enabled;
  item.checked = checked;
  item.separator = separator;
  item.children = std::move(children);
  return item;
}

TrayMenuItem Separator() {
  return Item(0, L"", true, false, true);
}

TrayMenuItem Submenu(std::wstring label, Items children, int32_t id = 0) {
  return Item(id, std::move(label), true, false, false, std::move(children));
}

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

EncodableMap Map(std::initializer_list<std::pair<const char*, test_support::Value>> entries) {
  EncodableMap map;
  for (const auto& [key, value] : entries) {
    map[EncodableValue(std::string(key))] = value;
  }
  return map;
}

struct ParseCase {
  const char* name;
  EncodableList list;
  Items expected;
};

TEST(TrayMenuTest, ParsesItemMapsByTheirRules) {
  const ParseCase cases[] = {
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
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseMenuItems(c.list), c.expected);
  }
}

TEST(TrayMenuTest, NestingDepthIsNotLimited) {
  constexpr int kDepth = 200;
  EncodableList list{EncodableValue(Map({{"id", kDepth}}))};
  for (int level = kDepth - 1; level > 0; --level) {
    list = EncodableList{EncodableValue(Map({{"id", level}, {"children", list}}))};
  }

  const Items items = ParseMenuItems(list);

  const Items* level = &items;
  for (int depth = 1; depth <= kDepth; ++depth) {
    ASSERT_EQ(level->size(), 1u) << depth;
    EXPECT_EQ(level->front().id, depth);
    level = &level->front().children;
  }
  EXPECT_TRUE(level->empty());
}

// One entry of a real menu as Windows reports it.
struct Entry {
  UINT type;
  UINT state;
  UINT id;
  bool submenu;
  std::wstring text;
};

Entry ReadEntry(HMENU menu, UINT position, HMENU* submenu = nullptr) {
  wchar_t text[256] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = 256;
  EXPECT_TRUE(::GetMenuItemInfoW(menu, position, TRUE, &info)) << position;
  if (submenu != nullptr) {
    *submenu = info.hSubMenu;
  }
  return {info.fType, info.fState, info.hSubMenu != nullptr ? 0 : info.wID,
          info.hSubMenu != nullptr, text};
}

void ExpectEntries(HMENU menu, const std::vector<Entry>& expected) {
  ASSERT_EQ(::GetMenuItemCount(menu), static_cast<int>(expected.size()));
  for (UINT i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i + 1);
    const Entry entry = ReadEntry(menu, i);
    EXPECT_EQ(entry.type, expected[i].type);
    EXPECT_EQ(entry.state, expected[i].state);
    EXPECT_EQ(entry.id, expected[i].id);
    EXPECT_EQ(entry.submenu, expected[i].submenu);
    EXPECT_EQ(entry.text, expected[i].text);
  }
}

TEST(TrayMenuTest, BuildsTheRealMenuEntryByEntry) {
  const Items items = {
      Item(1, L"Connect"),
      Separator(),
      Item(4, L"Separator with text", true, true, true, {Item(9, L"never shown")}),
      Item(2, L"Greyed and checked", false, true),
      Item(-3, L"Negative"),
      Item(INT32_MAX, L"Largest"),
      Item(0, L""),
      Submenu(L"Servers",
              {Item(7, L"Frankfurt", true, true), Separator(),
               Submenu(L"More", {Item(10, L"Tokyo")}), Item(8, L"Closed", false)},
              99),
      Item(5, L"Greyed submenu", false, true, false, {Item(11, L"Inside")}),
  };
  const UniqueHMenu menu(BuildPopupMenu(items));
  ASSERT_TRUE(menu);

  // MF_GRAYED alone: greyed and not selectable, never MF_DISABLED's look. The
  // system itself reports separators as greyed and disabled.
  constexpr UINT kSeparatorState = MFS_GRAYED;
  ExpectEntries(menu.get(),
                {
                    {MFT_STRING, MFS_ENABLED, 1, false, L"Connect"},
                    {MFT_SEPARATOR, kSeparatorState, 0, false, L""},
                    {MFT_SEPARATOR, kSeparatorState, 0, false, L""},
                    {MFT_STRING, MF_GRAYED | MFS_CHECKED, 2, false, L"Greyed and checked"},
                    {MFT_STRING, MFS_ENABLED, 0xFFFFFFFDu, false, L"Negative"},
                    {MFT_STRING, MFS_ENABLED, 0x7FFFFFFFu, false, L"Largest"},
                    {MFT_STRING, MFS_ENABLED, 0, false, L""},
                    {MFT_STRING, MFS_ENABLED, 0, true, L"Servers"},
                    {MFT_STRING, MF_GRAYED | MFS_CHECKED, 0, true, L"Greyed submenu"},
                });

  HMENU servers = nullptr;
  (void)ReadEntry(menu.get(), 7, &servers);
  ExpectEntries(servers, {
                             {MFT_STRING, MFS_CHECKED, 7, false, L"Frankfurt"},
                             {MFT_SEPARATOR, kSeparatorState, 0, false, L""},
                             {MFT_STRING, MFS_ENABLED, 0, true, L"More"},
                             {MFT_STRING, MF_GRAYED, 8, false, L"Closed"},
                         });
  HMENU more = nullptr;
  (void)ReadEntry(servers, 2, &more);
  ExpectEntries(more, {{MFT_STRING, MFS_ENABLED, 10, false, L"Tokyo"}});
  HMENU greyed_submenu = nullptr;
  (void)ReadEntry(menu.get(), 8, &greyed_submenu);
  ExpectEntries(greyed_submenu, {{MFT_STRING, MFS_ENABLED, 11, false, L"Inside"}});
}

TEST(TrayMenuTest, AnEmptyTreeGivesAnEmptyMenuAndDestroyingTheRootTakesTheSubmenus) {
  const UniqueHMenu empty(BuildPopupMenu({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(::GetMenuItemCount(empty.get()), 0);

  HMENU root = BuildPopupMenu({Submenu(L"A", {Submenu(L"B", {Item(1, L"C")})})});
  ASSERT_NE(root, nullptr);
  HMENU a = nullptr;
  (void)ReadEntry(root, 0, &a);
  HMENU b = nullptr;
  (void)ReadEntry(a, 0, &b);
  ASSERT_TRUE(::IsMenu(a));
  ASSERT_TRUE(::IsMenu(b));

  EXPECT_TRUE(::DestroyMenu(root));
  EXPECT_FALSE(::IsMenu(root));
  EXPECT_FALSE(::IsMenu(a));
  EXPECT_FALSE(::IsMenu(b));
}

}  // namespace
