#include "tray/tray_callback.h"

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>

#include "tray/shell_icon.h"

static_assert(kTrayLeftButtonUp == WM_LBUTTONUP && kTrayRightButtonUp == WM_RBUTTONUP &&
              kTrayContextMenu == WM_CONTEXTMENU);
static_assert(kTraySelect == NIN_SELECT && kTrayKeySelect == NIN_KEYSELECT &&
              kTrayBalloonClick == NIN_BALLOONUSERCLICK);
static_assert(kTrayCallbackIconId == kTrayIconId);
#endif

namespace {

TrayAction OldFormAction(uint32_t event) {
  switch (event) {
    case kTrayLeftButtonUp:
    case kTrayBalloonClick:
      return TrayAction::kClick;
    case kTrayRightButtonUp:
    case kTrayContextMenu:
      return TrayAction::kMenuAtCursor;
    default:
      return TrayAction::kNone;
  }
}

TrayAction Version4Action(uint32_t event) {
  switch (event) {
    case kTraySelect:
    case kTrayKeySelect:
    case kTrayBalloonClick:
      return TrayAction::kClick;
    case kTrayContextMenu:
      return TrayAction::kMenuAtAnchor;
    default:
      // The button releases come before NIN_SELECT and WM_CONTEXTMENU, which
      // alone count.
      return TrayAction::kNone;
  }
}

// The signed value of a 16-bit word, as GET_X_LPARAM and GET_Y_LPARAM read it.
int32_t SignedWord(uint64_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xffff));
}

}  // namespace

TrayCallback ReadTrayCallback(uint64_t wparam, int64_t lparam) {
  const auto bits = static_cast<uint64_t>(lparam);
  const auto event = static_cast<uint32_t>(bits & 0xffff);
  const auto icon_id = static_cast<uint32_t>((bits >> 16) & 0xffff);
  TrayCallback callback;
  if (icon_id == 0) {
    callback.action = OldFormAction(event);
  } else if (icon_id == kTrayCallbackIconId) {
    callback.action = Version4Action(event);
    if (callback.action == TrayAction::kMenuAtAnchor) {
      // Signed: a monitor left of or above the primary one has negative
      // coordinates.
      callback.anchor = {SignedWord(wparam), SignedWord(wparam >> 16)};
    }
  }
  return callback;
}
