#include "runner/desktop_parts.h"

#include <utility>

#include "common/file_names.h"
#include "runner/instance.h"

namespace {

// The main window's one timer: the housekeeping a few seconds after the
// first frame, once the start's own work is done.
constexpr UINT_PTR kHousekeepingTimer = 1;
constexpr UINT kHousekeepingDelayMs = 3000;

}  // namespace

DesktopParts::DesktopParts(HWND window,
                           flutter::BinaryMessenger* messenger,
                           uint64_t instance_id,
                           ModalLoops& modal_loops,
                           std::optional<UpdateSettings> update_settings,
                           std::vector<std::string> arguments)
    : policy_(window, instance_id),
      tray_(window, ExecutablePath(), instance_id, modal_loops),
      session_(window, modal_loops),
      updater_(window,
               std::move(update_settings),
               InstanceRestart{InstanceMutexName(instance_id), std::move(arguments)}),
      bridge_(messenger, policy_, tray_, modal_loops, instance_id, updater_),
      window_(window) {}

DesktopParts::~DesktopParts() {
  // Nothing to do when it was never set or has fired.
  (void)::KillTimer(window_, kHousekeepingTimer);
}

std::optional<LRESULT> DesktopParts::HandleWindowMessage(UINT message,
                                                         WPARAM wparam,
                                                         LPARAM lparam) {
  if (std::optional<LRESULT> result = tray_.HandleWindowMessage(message, wparam, lparam, bridge_)) {
    return result;
  }
  if (std::optional<LRESULT> result =
          session_.HandleWindowMessage(message, wparam, lparam, bridge_)) {
    return result;
  }
  if (std::optional<LRESULT> result =
          policy_.HandleWindowMessage(message, wparam, lparam, bridge_)) {
    return result;
  }
  if (std::optional<LRESULT> result =
          updater_.HandleWindowMessage(message, wparam, lparam, bridge_)) {
    return result;
  }
  if (message == WM_TIMER && wparam == kHousekeepingTimer) {
    // Once: the timer would fire again.
    (void)::KillTimer(window_, kHousekeepingTimer);
    bridge_.RemoveLeftovers();
    return 0;
  }
  return std::nullopt;
}

void DesktopParts::OnFirstFrame() {
  session_.StartWatchingLocks();
  bridge_.OnFirstFrame();
  if (::SetTimer(window_, kHousekeepingTimer, kHousekeepingDelayMs, nullptr) == 0) {
    // Without a timer the housekeeping is done now.
    bridge_.RemoveLeftovers();
  }
}

void DesktopParts::ReceiveHandOver(const HandOver& hand_over) {
  policy_.ReceiveHandOver(hand_over, bridge_);
}
