// The one notification-area icon of the main window: its image (themed for a
// light or dark taskbar, sized for the DPI), tooltip and menu, the balloons
// shown from it, and the window messages that concern it.
#ifndef TRAY_TRAY_ICON_H_
#define TRAY_TRAY_ICON_H_

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/modal_loops.h"
#include "common/unique_handle.h"
#include "tray/shell_icon.h"
#include "tray/tray_menu.h"
#include "tray/tray_settings.h"

// Told what the user did with the icon.
class TrayListener {
 public:
  // A click on the icon (a left click, or Enter or Space on it), or a click
  // on one of its balloons.
  virtual void OnTrayClicked() = 0;
  // An entry of the menu was chosen: its id, never 0 (0 is no choice).
  virtual void OnTrayMenuChosen(int32_t id) = 0;

 protected:
  ~TrayListener() = default;
};

class TrayIcon {
 public:
  // `window` owns the icon and receives its messages; the menu's loop is
  // counted in `modal_loops`. The icon's GUID is formed from the full path
  // of the running executable and the instance id.
  TrayIcon(HWND window,
           const std::wstring& executable_path,
           uint64_t instance_id,
           ModalLoops& modal_loops,
           ShellNotifyIcon notify_icon = &::Shell_NotifyIconW);
  // Takes the icon out of the tray and destroys the image.
  ~TrayIcon();

  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Offered each message of the window before anyone else: the icon's
  // callback (clicks and the menu, reported to `listener`), the taskbar's
  // re-creation, the theme change and the DPI change. A value means handled.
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
  bool icon_added() const { return shell_.added(); }

 private:
  void HandleCallback(WPARAM wparam, LPARAM lparam, TrayListener& listener);
  // Opens the menu at `point` with the keyboard's focus; the chosen id, or 0
  // when none was.
  int ShowMenu(POINT point);
  // Chooses the image file for the current taskbar theme and loads it when it
  // is not the one loaded. Does not touch the tray.
  void LoadThemedTrayIcon();
  // The image at the small-icon size of the DPI; null when it cannot be
  // loaded.
  UniqueHIcon LoadImageFile(const std::wstring& path) const;
  // Loads the image shown again at the size of the DPI now; a file that
  // cannot be loaded any more leaves the image as it was.
  void ReloadImage();
  // The DPI changed: a sharp image of the new size, the same icon.
  void ChangeDpi(UINT dpi);
  // Adds the icon, or modifies it, with the current image and tooltip.
  void UpdateTrayIcon();
  // The system theme changed: reload and update only if the file changed.
  void RecheckTheme();
  // The taskbar was re-created and knows no icons: put ours back.
  void RestoreAfterTaskbarRestart();

  HWND window_;
  ModalLoops& modal_loops_;
  ShellIcon shell_;
  UINT taskbar_created_message_;
  // The DPI the image is sized for.
  UINT dpi_;
  UniqueHIcon icon_;
  std::wstring loaded_icon_path_;
  TraySettings settings_;
};

// The DPI of `window`, or the system's when the window has none.
UINT WindowDpi(HWND window);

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
