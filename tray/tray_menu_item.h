// One node of the tray menu tree that the application describes in "setTray".
#ifndef TRAY_TRAY_MENU_ITEM_H_
#define TRAY_TRAY_MENU_ITEM_H_

#include <cstdint>
#include <string>
#include <vector>

struct TrayMenuItem {
  int32_t id = 0;
  std::wstring label;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  std::vector<TrayMenuItem> children;
};

#endif  // TRAY_TRAY_MENU_ITEM_H_
