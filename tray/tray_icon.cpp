#include <windows.h>

#include <shellapi.h>

#include "bridge/desktop_bridge.h"
#include "bridge/encodable_lookup.h"
#include "bridge/utf.h"

void DesktopBridge::SetTray(const flutter::EncodableMap& settings) {
  icon_path_ = ToUtf16(GetString(settings, "icon").value_or(std::string()));
  LoadThemedTrayIcon();
  tooltip_ = ToUtf16(GetString(settings, "tooltip").value_or(std::string()));
  rtl_ = GetBool(settings, "rtl").value_or(false);
  // The menu tree is parsed from "items" once the menu model exists.
  menu_items_.clear();
  UpdateTrayIcon();
}

void DesktopBridge::LoadThemedTrayIcon() {
  // No image is loaded yet, so `icon_` and `loaded_icon_path_` stay empty.
}

void DesktopBridge::UpdateTrayIcon() {
  // Without an image there is no icon to put into the tray.
  if (!icon_) {
    return;
  }
}

void DesktopBridge::RemoveTrayIcon() {
  if (!icon_added_) {
    return;
  }
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = kTrayIconId;
  // A refused delete leaves nothing to retry: the shell drops the icon with
  // the window anyway.
  (void)::Shell_NotifyIconW(NIM_DELETE, &data);
  icon_added_ = false;
}
