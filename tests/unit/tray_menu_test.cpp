// The tray menu model: the real popup menu built from the tree of entries,
// read back entry by entry.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "tray/tray_menu.h"
#include "tray_menu_items.h"

namespace {

using tray_test::Item;
using tray_test::Items;
using tray_test::Separator;
using tray_test::Submenu;

// One entry of a real menu as Windows reports it.
struct Entry {
  UINT type;
  UINT state;
  // Holds 0 for any entry that opens a submenu, because ReadEntry does not report the command id
  // of such entries.
  UINT id;
  bool submenu;
  std::wstring text;
};

// Reads the entry at a 0-based position into a 256-unit buffer, so longer labels come back cut
// short; a caller passing `submenu` also gets the entry's submenu handle.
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

// The count is asserted first, so a menu of the wrong length stops the check before any position
// past its end is read.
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
  // The separator flag wins over text and children ("never shown" must not appear), id -3 reads
  // back as 0xFFFFFFFD, and id 0 with an empty label still builds a string entry.
  const Items items = {
      Item(1, u"Connect"),
      Separator(),
      Item(4, u"Separator with text", true, true, true, {Item(9, u"never shown")}),
      Item(2, u"Greyed and checked", false, true),
      Item(-3, u"Negative"),
      Item(INT32_MAX, u"Largest"),
      Item(0, u""),
      Submenu(u"Servers",
              {Item(7, u"Frankfurt", true, true), Separator(),
               Submenu(u"More", {Item(10, u"Tokyo")}), Item(8, u"Closed", false)},
              99),
      Item(5, u"Greyed submenu", false, true, false, {Item(11, u"Inside")}),
  };
  const UniqueHMenu menu = BuildPopupMenu(items);
  ASSERT_TRUE(menu);

  // MF_GRAYED alone: greyed and not selectable, never MF_DISABLED's look. The
  // system itself reports separators as greyed and disabled.
  constexpr UINT kSeparatorState = MFS_GRAYED;
  // Greyed entries keep their checked state, and both greyed entries report MF_GRAYED together
  // with MFS_CHECKED.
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

  // Position 7 is the eighth entry, "Servers"; its handle lets the nested "More" menu be reached
  // and checked two levels down.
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
  // Greying the submenu entry greys only that entry: "Inside" is still enabled in the menu it
  // opens.
  ExpectEntries(greyed_submenu, {{MFT_STRING, MFS_ENABLED, 11, false, L"Inside"}});
}

TEST(TrayMenuTest, AnEmptyTreeGivesAnEmptyMenuAndTheRootsOwnerTakesTheSubmenus) {
  const UniqueHMenu empty = BuildPopupMenu({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(::GetMenuItemCount(empty.get()), 0);

  // Two nested submenus, A holding B, test whether destroying the root also frees menus reached
  // only through it.
  UniqueHMenu root = BuildPopupMenu({Submenu(u"A", {Submenu(u"B", {Item(1, u"C")})})});
  ASSERT_TRUE(root);
  const HMENU root_handle = root.get();
  HMENU a = nullptr;
  (void)ReadEntry(root_handle, 0, &a);
  HMENU b = nullptr;
  (void)ReadEntry(a, 0, &b);
  ASSERT_TRUE(::IsMenu(a));
  ASSERT_TRUE(::IsMenu(b));

  // After the reset, none of the three handles is a menu any more, so a submenu handle read from
  // the tree must never be destroyed separately.
  root.reset();
  EXPECT_FALSE(::IsMenu(root_handle));
  EXPECT_FALSE(::IsMenu(a));
  EXPECT_FALSE(::IsMenu(b));
}

}  // namespace
