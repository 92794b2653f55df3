#include "tray/tray_icon.h"

#include <shellapi.h>

#include "common/encodable_lookup.h"
#include "common/utf.h"

TrayIcon::TrayIcon(HWND window) : window_(window) {}

TrayIcon::~TrayIcon() {
  RemoveTrayIcon();
}

void TrayIcon::SetTray(const flutter::EncodableMap& settings) {
  icon_path_ = ToUtf16(GetString(settings, "icon").value_or(std::string()));
  LoadThemedTrayIcon();
  tooltip_ = ToUtf16(GetString(settings, "tooltip").value_or(std::string()));
  rtl_ = GetBool(settings, "rtl").value_or(false);
  menu_items_.clear();
  UpdateTrayIcon();
}

void TrayIcon::LoadThemedTrayIcon() {}

void TrayIcon::UpdateTrayIcon() {
  // Without an image there is no icon to put into the tray.
  if (!icon_) {
    return;
  }
}

void TrayIcon::RemoveTrayIcon() {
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

void TrayIcon::ShowNotification(const std::wstring& title, const std::wstring& body) {
  if (!icon_added_) {
    return;
  }
  (void)title;
  (void)body;
}

int TrayIcon::ShowMenu() {
  return 0;
}

void TrayIcon::RecheckTheme() {
  if (icon_path_.empty()) {
    return;
  }
  const std::wstring previous = loaded_icon_path_;
  LoadThemedTrayIcon();
  if (loaded_icon_path_ != previous) {
    UpdateTrayIcon();
  }
}

void TrayIcon::RestoreAfterTaskbarRestart() {
  // The new taskbar knows no icons: add ours again instead of modifying it.
  icon_added_ = false;
  UpdateTrayIcon();
}
