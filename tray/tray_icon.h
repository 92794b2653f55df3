// The one notification-area icon of the main window: its image (themed for a
// light or dark taskbar), tooltip and menu, the balloons shown from it, and
// the window messages that concern it.
#ifndef TRAY_TRAY_ICON_H_
#define TRAY_TRAY_ICON_H_

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/modal_loops.h"
#include "common/unique_handle.h"
#include "tray/tray_menu.h"

// Identity and callback message of the icon, the same in every shell call.
inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

// Everything the application says about the icon at once.
struct TraySettings {
  // The image file; its "-dark" variant is preferred on a dark taskbar.
  std::wstring icon_path;
  std::wstring tooltip;
  // The menu opens laid out right to left.
  bool rtl = false;
  std::vector<TrayMenuItem> menu_items;
};

// Told what the user did with the icon.
class TrayListener {
 public:
  // A left click on the icon, or a click on one of its balloons.
  virtual void OnTrayClicked() = 0;
  // An entry of the menu was chosen: its id, never 0 (0 is no choice).
  virtual void OnTrayMenuChosen(int32_t id) = 0;

 protected:
  ~TrayListener() = default;
};

// Hands one record to the notification area; Shell_NotifyIconW unless a test
// watches the records.
using ShellNotifyIcon = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;

class TrayIcon {
 public:
  // `window` owns the icon and receives its messages; the menu's loop is
  // counted in `modal_loops`.
  TrayIcon(HWND window,
           ModalLoops& modal_loops,
           ShellNotifyIcon notify_icon = &::Shell_NotifyIconW);
  // Takes the icon out of the tray and destroys the image.
  ~TrayIcon();

  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Offered each message of the window before anyone else: the icon's
  // callback (clicks and the menu, reported to `listener`), the taskbar's
  // re-creation and the theme change. A value means handled.
  std::optional<LRESULT> HandleWindowMessage(UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam,
                                             TrayListener& listener);

  // Replaces every setting; the icon is added or updated when there is an
  // image to show.
  void Apply(const TraySettings& settings);
  void RemoveTrayIcon();
  // A balloon from the icon; nothing while the icon is not in the tray.
  void ShowNotification(const std::wstring& title, const std::wstring& body);

  HICON image() const { return icon_.get(); }
  const std::wstring& loaded_icon_path() const { return loaded_icon_path_; }
  bool icon_added() const { return icon_added_; }

 private:
  void HandleCallback(UINT event, TrayListener& listener);
  // Opens the menu at the cursor; the chosen id, or 0 when none was.
  int ShowMenu();
  // Chooses the image file for the current taskbar theme and loads it when it
  // is not the one loaded. Does not touch the tray.
  void LoadThemedTrayIcon();
  // Adds the icon, or modifies it, with the current image and tooltip.
  void UpdateTrayIcon();
  // The system theme changed: reload and update only if the file changed.
  void RecheckTheme();
  // The taskbar was re-created and knows no icons: put ours back.
  void RestoreAfterTaskbarRestart();
  // The icon's identity, the rest of the record zero.
  NOTIFYICONDATAW IdentityRecord() const;

  HWND window_;
  ModalLoops& modal_loops_;
  ShellNotifyIcon notify_icon_;
  UINT taskbar_created_message_;
  UniqueHIcon icon_;
  std::wstring loaded_icon_path_;
  TraySettings settings_;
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
