// The native popup menu built from the tree of entries the application
// describes, each time the menu opens.
#ifndef TRAY_TRAY_MENU_H_
#define TRAY_TRAY_MENU_H_

#include <windows.h>

#include <vector>

#include "common/unique_handle.h"
#include "tray/tray_settings.h"

// A new popup menu for `items` (submenus included), or an empty owner when the
// popup cannot be created. An entry that cannot be appended is left out.
UniqueHMenu BuildPopupMenu(const std::vector<TrayMenuItem>& items);

#endif  // TRAY_TRAY_MENU_H_
