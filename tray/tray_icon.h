// The one notification-area icon of the main window: its image (themed for a
// light or dark taskbar), tooltip and menu tree, and the balloons shown from it.
#ifndef TRAY_TRAY_ICON_H_
#define TRAY_TRAY_ICON_H_

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include <flutter/encodable_value.h>

#include "common/unique_handle.h"
#include "tray/tray_menu.h"

// Identity and callback message of the icon, the same in every shell call.
inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

// Hands one record to the notification area; Shell_NotifyIconW unless a test
// watches the records.
using ShellNotifyIcon = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;

class TrayIcon {
 public:
  // `window` owns the icon and receives its callback message.
  explicit TrayIcon(HWND window, ShellNotifyIcon notify_icon = &::Shell_NotifyIconW);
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

  HICON image() const { return icon_.get(); }
  const std::wstring& loaded_icon_path() const { return loaded_icon_path_; }
  bool icon_added() const { return icon_added_; }

 private:
  // The icon's identity, the rest of the record zero.
  NOTIFYICONDATAW IdentityRecord() const;

  HWND window_;
  ShellNotifyIcon notify_icon_;
  UniqueHIcon icon_;
  std::wstring loaded_icon_path_;
  std::wstring icon_path_;
  std::wstring tooltip_;
  bool rtl_ = false;
  std::vector<TrayMenuItem> menu_items_;
  bool icon_added_ = false;
};

// The file name of the dark-taskbar image: "-dark" before the last '.' of the
// whole path (folder names included); empty when the path has no '.'.
std::wstring DarkVariantPath(const std::wstring& path);

// True when the taskbar uses the light theme. An unreadable value counts as
// dark.
bool TaskbarUsesLightTheme();

// TrackPopupMenu's flags for the tray menu: right button, no notifications,
// the command returned; right-aligned where the system drops menus that way,
// and laid out right to left for `rtl`.
UINT TrayMenuFlags(bool drop_right_aligned, bool rtl);

// How many units of `text` fit into a field of `capacity` units with its
// terminator, without leaving half of a surrogate pair at the end.
size_t TruncatedLength(const std::wstring& text, size_t capacity);

// Copies `text` into a fixed field with truncation, always terminated.
template <size_t N>
void CopyTruncated(wchar_t (&field)[N], const std::wstring& text) {
  const size_t length = TruncatedLength(text, N);
  text.copy(field, length);
  field[length] = L'\0';
}

#endif  // TRAY_TRAY_ICON_H_
