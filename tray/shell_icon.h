// The tray icon as the shell knows it: its identity (the owner window, the id
// and, while the shell takes it, the GUID), whether the shell holds it, and
// the calls that add, change and remove it.
#ifndef TRAY_SHELL_ICON_H_
#define TRAY_SHELL_ICON_H_

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <optional>

#include "common/app_messages.h"

// Identity and callback message (kTrayCallbackMessage) of the icon, the same
// in every shell call.
inline constexpr UINT kTrayIconId = 1;

// Hands one record to the notification area; Shell_NotifyIconW unless a test
// watches the records.
using ShellNotifyIcon = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;

class ShellIcon {
 public:
  // `guid` names the icon as long as the shell accepts it; without one the
  // window and the id alone do.
  ShellIcon(HWND window, std::optional<GUID> guid, ShellNotifyIcon notify_icon);

  ShellIcon(const ShellIcon&) = delete;
  ShellIcon& operator=(const ShellIcon&) = delete;

  // The identity, every other member zero. Every record handed to the shell
  // starts from it: this Wine finds an icon by the window and the id only,
  // Windows by the GUID when there is one.
  NOTIFYICONDATAW Record() const;

  // Puts the icon into the tray with what `record` carries besides the
  // identity, or changes it there when it is in already.
  void Show(NOTIFYICONDATAW record);
  // Changes the icon; nothing while it is not in the tray.
  void Modify(NOTIFYICONDATAW record);
  void Remove();
  // A new taskbar knows no icons: the next Show adds it again.
  void Forget() { added_ = false; }

  bool added() const { return added_; }
  // False once the shell refused the GUID: the plain id names the icon for
  // the rest of the run.
  bool uses_guid() const { return guid_.has_value(); }

 private:
  // One try at adding the icon: an add, and when that is refused a modify,
  // for a shell that holds the icon already (a ghost of a crash, or a
  // taskbar-created broadcast that came from no new taskbar).
  bool AddOrTakeOver(NOTIFYICONDATAW record);
  // Every way to add the icon under its GUID, then the plain id.
  bool Add(const NOTIFYICONDATAW& record);
  // Asks for the version-4 callbacks. A shell that refuses keeps the old
  // form, which is handled as well.
  void SetVersion4();
  // `record` with the identity of now written over its own.
  NOTIFYICONDATAW WithIdentity(NOTIFYICONDATAW record) const;

  HWND window_;
  std::optional<GUID> guid_;
  ShellNotifyIcon notify_icon_;
  bool added_ = false;
};

#endif  // TRAY_SHELL_ICON_H_
