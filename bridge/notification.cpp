#include "bridge/desktop_bridge.h"

void DesktopBridge::ShowNotification(const std::wstring& title, const std::wstring& body) {
  if (!icon_added_) {
    return;
  }
  // No icon can be added yet, so there is never a balloon to show.
  (void)title;
  (void)body;
}
