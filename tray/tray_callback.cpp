#include "tray/tray_callback.h"

#include <shellapi.h>
#include <windowsx.h>

#include "tray/shell_icon.h"

namespace {

TrayAction OldFormAction(UINT event) {
  switch (event) {
    case WM_LBUTTONUP:
    case NIN_BALLOONUSERCLICK:
      return TrayAction::kClick;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      return TrayAction::kMenuAtCursor;
    default:
      return TrayAction::kNone;
  }
}

TrayAction Version4Action(UINT event) {
  switch (event) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
    case NIN_BALLOONUSERCLICK:
      return TrayAction::kClick;
    case WM_CONTEXTMENU:
      return TrayAction::kMenuAtAnchor;
    default:
      // The button releases come before NIN_SELECT and WM_CONTEXTMENU, which
      // alone count.
      return TrayAction::kNone;
  }
}

}  // namespace

TrayCallback ReadTrayCallback(WPARAM wparam, LPARAM lparam) {
  const UINT event = LOWORD(lparam);
  const UINT icon_id = HIWORD(lparam);
  TrayCallback callback;
  if (icon_id == 0) {
    callback.action = OldFormAction(event);
  } else if (icon_id == kTrayIconId) {
    callback.action = Version4Action(event);
    if (callback.action == TrayAction::kMenuAtAnchor) {
      // Signed: a monitor left of or above the primary one has negative
      // coordinates.
      callback.anchor = {GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
    }
  }
  return callback;
}
