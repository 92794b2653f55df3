#include "tray/tray_menu.h"

std::vector<TrayMenuItem> ParseMenuItems(const flutter::EncodableList& list) {
  (void)list;
  return {};
}

HMENU BuildPopupMenu(const std::vector<TrayMenuItem>& items) {
  (void)items;
  return ::CreatePopupMenu();
}
