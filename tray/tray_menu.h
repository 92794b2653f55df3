// The tray menu model: the tree the application describes in "setTray" and
// the native popup menu built from it each time the menu opens.
#ifndef TRAY_TRAY_MENU_H_
#define TRAY_TRAY_MENU_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <flutter/encodable_value.h>

struct TrayMenuItem {
  int32_t id = 0;
  std::wstring label;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  std::vector<TrayMenuItem> children;
};

// The item maps of `list` in order; elements that are not maps are skipped.
// Never fails.
std::vector<TrayMenuItem> ParseMenuItems(const flutter::EncodableList& list);

// A new popup menu for `items` (submenus included), or null when the popup
// cannot be created. The caller destroys it with DestroyMenu.
HMENU BuildPopupMenu(const std::vector<TrayMenuItem>& items);

#endif  // TRAY_TRAY_MENU_H_
