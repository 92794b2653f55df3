// The tray menu model: the tree of entries the application describes, and the
// native popup menu built from it each time the menu opens.
#ifndef TRAY_TRAY_MENU_H_
#define TRAY_TRAY_MENU_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/unique_handle.h"

struct TrayMenuItem {
  int32_t id = 0;
  std::wstring label;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  std::vector<TrayMenuItem> children;
};

// A new popup menu for `items` (submenus included), or an empty owner when the
// popup cannot be created. An entry that cannot be appended is left out.
UniqueHMenu BuildPopupMenu(const std::vector<TrayMenuItem>& items);

#endif  // TRAY_TRAY_MENU_H_
