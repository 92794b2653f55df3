#include "tray/shell_icon.h"

#include <utility>

#include "diagnostics/log.h"

ShellIcon::ShellIcon(HWND window, std::optional<GUID> guid, ShellNotifyIcon notify_icon)
    : window_(window), guid_(guid), notify_icon_(std::move(notify_icon)) {}

NOTIFYICONDATAW ShellIcon::Record() const {
  return WithIdentity(NOTIFYICONDATAW{});
}

NOTIFYICONDATAW ShellIcon::WithIdentity(NOTIFYICONDATAW record) const {
  record.cbSize = sizeof(record);
  record.hWnd = window_;
  record.uID = kTrayIconId;
  if (guid_) {
    record.uFlags |= NIF_GUID;
    record.guidItem = *guid_;
  } else {
    record.uFlags &= ~static_cast<UINT>(NIF_GUID);
    record.guidItem = GUID{};
  }
  return record;
}

void ShellIcon::Show(NOTIFYICONDATAW record) {
  if (added_) {
    Modify(record);
    return;
  }
  added_ = Add(record);
  if (added_) {
    SetVersion4();
  } else {
    LogSystemFailure("Shell_NotifyIconW(NIM_ADD)", ::GetLastError());
  }
}

bool ShellIcon::AddOrTakeOver(NOTIFYICONDATAW record) {
  record = WithIdentity(record);
  if (notify_icon_(NIM_ADD, &record)) {
    return true;
  }
  return notify_icon_(NIM_MODIFY, &record) != FALSE;
}

bool ShellIcon::Add(const NOTIFYICONDATAW& record) {
  if (AddOrTakeOver(record)) {
    return true;
  }
  if (!guid_) {
    return false;
  }
  // The GUID may be held by an icon that cannot be modified any more (one of
  // a window that is gone): out with it, and in again.
  NOTIFYICONDATAW identity = Record();
  // Refused when no icon holds the GUID: the add that follows decides.
  (void)notify_icon_(NIM_DELETE, &identity);
  NOTIFYICONDATAW again = WithIdentity(record);
  if (notify_icon_(NIM_ADD, &again)) {
    return true;
  }
  // Windows binds a GUID to the path of the program that first used it: a
  // copy elsewhere is refused for good. The plain id serves for this run,
  // unless the shell takes nothing at all, when the GUID is tried again next
  // time.
  const std::optional<GUID> guid = std::exchange(guid_, std::nullopt);
  if (AddOrTakeOver(record)) {
    LogEvent(LogLevel::kWarning, "tray-guid-refused");
    return true;
  }
  guid_ = guid;
  return false;
}

void ShellIcon::SetVersion4() {
  NOTIFYICONDATAW record = Record();
  record.uVersion = NOTIFYICON_VERSION_4;
  // Refused, the callbacks keep the old form, which is handled too.
  if (!notify_icon_(NIM_SETVERSION, &record)) {
    LogSystemFailure("Shell_NotifyIconW(NIM_SETVERSION)", ::GetLastError());
  }
}

void ShellIcon::Modify(NOTIFYICONDATAW record) {
  if (!added_) {
    return;
  }
  record = WithIdentity(record);
  // A refused change leaves the icon as it was and a balloon unshown; the
  // next update tries again, and the application is not told.
  if (!notify_icon_(NIM_MODIFY, &record)) {
    LogSystemFailure((record.uFlags & NIF_INFO) != 0 ? LogLiteral("Shell_NotifyIconW(NIF_INFO)")
                                                     : LogLiteral("Shell_NotifyIconW(NIM_MODIFY)"),
                     ::GetLastError());
  }
}

void ShellIcon::Remove() {
  if (!added_) {
    return;
  }
  NOTIFYICONDATAW record = Record();
  // A refused delete leaves nothing to retry: the shell drops the icon with
  // the window anyway.
  if (!notify_icon_(NIM_DELETE, &record)) {
    LogSystemFailure("Shell_NotifyIconW(NIM_DELETE)", ::GetLastError());
  }
  added_ = false;
}
