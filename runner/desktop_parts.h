// What the main window holds besides the engine: the tray icon, the session
// watch, the window's own policy and the updater, each deciding what its
// messages mean, and the bridge that they report to and that the application
// drives them through. Built once the engine runs; torn down before it.
#ifndef RUNNER_DESKTOP_PARTS_H_
#define RUNNER_DESKTOP_PARTS_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <flutter/binary_messenger.h>

#include "bridge/desktop_bridge.h"
#include "common/hand_over.h"
#include "common/modal_loops.h"
#include "runner/session_watch.h"
#include "runner/window_policy.h"
#include "tray/tray_icon.h"
#include "update/update_settings.h"
#include "update/updater.h"

class DesktopParts {
 public:
  // `messenger` and `modal_loops` outlive the parts; `window` is the main
  // window, which owns the tray icon and receives its messages. Updates come
  // from `update_settings` (none turns them off), and the new version starts
  // with `arguments`, this instance's.
  DesktopParts(HWND window,
               flutter::BinaryMessenger* messenger,
               uint64_t instance_id,
               ModalLoops& modal_loops,
               std::optional<UpdateSettings> update_settings,
               std::vector<std::string> arguments);

  ~DesktopParts();

  DesktopParts(const DesktopParts&) = delete;
  DesktopParts& operator=(const DesktopParts&) = delete;

  // Offers a message of the main window to the tray icon, the session watch,
  // the window policy, the updater and the housekeeping timer, in that order,
  // the first that handles it ending the chain. The order is the one place it is decided: the tray
  // icon first, since it must see every message that concerns the icon
  // (its callback, a new taskbar, the session's end, before whose wait the
  // icon goes); the session watch before the policy, so that the session's
  // end is never taken for a close; the updater and the timer last, as they take
  // only their own message. A value means handled; a WM_CLOSE that comes back unhandled
  // is one the window must carry out.
  std::optional<LRESULT> HandleWindowMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // The application's first frame is up. The housekeeping (the bridge's
  // RemoveLeftovers) follows a few seconds later.
  void OnFirstFrame();

  // A second start handed over its command line.
  void ReceiveHandOver(const HandOver& hand_over);

  // Told when the application has quit, before the window is asked to close.
  void SetQuitObserver(std::function<void()> observer) {
    policy_.SetQuitObserver(std::move(observer));
  }

  TrayIcon& tray() { return tray_; }

 private:
  WindowPolicy policy_;
  TrayIcon tray_;
  SessionWatch session_;
  Updater updater_;
  // Last, so that it goes first: once it is gone no call of the application
  // reaches the parts. Going, it stops the updater's worker and answers the
  // calls that waited for it.
  DesktopBridge bridge_;
  HWND window_;
};

#endif  // RUNNER_DESKTOP_PARTS_H_
