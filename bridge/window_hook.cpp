#include <windows.h>

#include <shellapi.h>

#include <cwchar>

#include "bridge/desktop_bridge.h"
#include "common/activation.h"
#include "common/window_geometry.h"

namespace {

// The setting name that WM_SETTINGCHANGE carries when light/dark mode flips.
constexpr wchar_t kColorSetSetting[] = L"ImmersiveColorSet";

bool IsColorSetChange(LPARAM lparam) {
  const auto* setting = reinterpret_cast<const wchar_t*>(lparam);
  return setting != nullptr && std::wcscmp(setting, kColorSetSetting) == 0;
}

}  // namespace

std::optional<LRESULT> DesktopBridge::HandleWindowMessage(UINT message,
                                                          WPARAM wparam,
                                                          LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      ApplyMinimumTrackSize(reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_SETTINGCHANGE:
      // Left unhandled either way: the engine and the window follow the
      // theme too.
      if (IsColorSetChange(lparam)) {
        tray_.RecheckTheme();
      }
      break;
    case WM_CLOSE:
      // The application decides about closing until it has called "quit".
      if (!quitting_) {
        SendEvent("closeRequested");
        return 0;
      }
      break;
    case kTrayCallbackMessage:
      HandleTrayCallback(LOWORD(lparam));
      return 0;
    case WM_QUERYENDSESSION:
      SendSessionEnding(lparam);
      // The host never holds up the end of the user's session.
      return TRUE;
    case WM_ENDSESSION:
      // The process is ended as soon as this returns.
      if (wparam != FALSE) {
        FinishBeforeSessionEnds();
        return 0;
      }
      break;
    case WM_POWERBROADCAST:
      SendPowerEvent(wparam);
      return TRUE;
    default:
      break;
  }
  // Registered ids are only known at run time, so they cannot be cases.
  if (IsRegisteredMessage(message, activate_message_)) {
    // Other data directories' instances broadcast too: swallow theirs.
    if (IsActivationFor(wparam, instance_id_)) {
      BringToFront();
      SendEvent("shown");
    }
    return 0;
  }
  if (IsRegisteredMessage(message, taskbar_created_message_)) {
    tray_.RestoreAfterTaskbarRestart();
    return 0;
  }
  return std::nullopt;
}

void DesktopBridge::ApplyMinimumTrackSize(MINMAXINFO* info) const {
  if (info == nullptr) {
    return;
  }
  const UINT dpi = ::GetDpiForWindow(window_);
  const SIZE client = MinimumClientSize(dpi);
  RECT frame{0, 0, client.cx, client.cy};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE));
  // On failure the rectangle stays the bare client size, still a sane minimum.
  (void)::AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, dpi);
  info->ptMinTrackSize.x = frame.right - frame.left;
  info->ptMinTrackSize.y = frame.bottom - frame.top;
}

void DesktopBridge::HandleTrayCallback(UINT event) {
  switch (event) {
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP:
      ShowTrayMenu();
      break;
    case WM_LBUTTONUP:
    case NIN_BALLOONUSERCLICK:
      SendEvent("trayClicked");
      break;
    default:
      // Moves, presses and double clicks are consumed without effect.
      break;
  }
}

void DesktopBridge::ShowTrayMenu() {
  const int command = tray_.ShowMenu();
  if (command > 0) {
    SendEvent("trayMenu", std::make_unique<flutter::EncodableValue>(static_cast<int32_t>(command)));
  }
}
