// The one notification-area icon of the main window: its image (themed for a
// light or dark taskbar), tooltip and menu tree, and the balloons shown from it.
#ifndef TRAY_TRAY_ICON_H_
#define TRAY_TRAY_ICON_H_

#include <windows.h>

#include <string>
#include <vector>

#include <flutter/encodable_value.h>

#include "common/unique_handle.h"
#include "tray/tray_menu.h"

// Identity and callback message of the icon, the same in every shell call.
inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

class TrayIcon {
 public:
  // `window` owns the icon and receives its callback message.
  explicit TrayIcon(HWND window);
  // Takes the icon out of the tray and destroys the image.
  ~TrayIcon();

  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Applies a "setTray" map: every key absent resets its setting.
  void SetTray(const flutter::EncodableMap& settings);
  // Chooses the image file for the current taskbar theme and loads it when it
  // is not the one loaded. Does not touch the tray.
  void LoadThemedTrayIcon();
  // Adds the icon, or modifies it, with the current image and tooltip.
  void UpdateTrayIcon();
  void RemoveTrayIcon();
  // A balloon from the icon; nothing while the icon is not in the tray.
  void ShowNotification(const std::wstring& title, const std::wstring& body);
  // Opens the menu at the cursor; the chosen command, or 0 when none was.
  int ShowMenu();

  // The system theme changed: reload and update only if the file changed.
  void RecheckTheme();
  // The taskbar was re-created and knows no icons: put ours back.
  void RestoreAfterTaskbarRestart();

 private:
  HWND window_;
  UniqueHIcon icon_;
  std::wstring loaded_icon_path_;
  std::wstring icon_path_;
  std::wstring tooltip_;
  bool rtl_ = false;
  std::vector<TrayMenuItem> menu_items_;
  bool icon_added_ = false;
};

#endif  // TRAY_TRAY_ICON_H_
