#include "bridge/desktop_bridge.h"

void DesktopBridge::ShowTrayMenu() {
  // The popup is built from `menu_items_`, which holds no entries yet.
}
