#include "runner/desktop_parts.h"

#include <utility>

#include "common/file_names.h"
#include "runner/instance.h"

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
      bridge_(messenger, policy_, tray_, modal_loops, instance_id, updater_) {}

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
  return updater_.HandleWindowMessage(message, wparam, lparam, bridge_);
}

void DesktopParts::OnFirstFrame() {
  session_.StartWatchingLocks();
  bridge_.OnFirstFrame();
}

void DesktopParts::ReceiveHandOver(const HandOver& hand_over) {
  policy_.ReceiveHandOver(hand_over, bridge_);
}
