// What the main window holds besides the engine: the tray icon, the session
// watch and the window's own policy, each deciding what its messages mean,
// and the bridge that they report to and that the application drives them
// through. Built once the engine runs; torn down before it.
#ifndef RUNNER_DESKTOP_PARTS_H_
#define RUNNER_DESKTOP_PARTS_H_

#include <windows.h>

#include <cstdint>
#include <optional>

#include <flutter/binary_messenger.h>

#include "bridge/desktop_bridge.h"
#include "common/hand_over.h"
#include "common/modal_loops.h"
#include "runner/session_watch.h"
#include "runner/window_policy.h"
#include "tray/tray_icon.h"

class DesktopParts {
 public:
  // `messenger` and `modal_loops` outlive the parts; `window` is the main
  // window, which owns the tray icon and receives its messages.
  DesktopParts(HWND window,
               flutter::BinaryMessenger* messenger,
               uint64_t instance_id,
               ModalLoops& modal_loops);

  DesktopParts(const DesktopParts&) = delete;
  DesktopParts& operator=(const DesktopParts&) = delete;

  // Offers a message of the main window to the tray icon, the session watch
  // and the window policy, in that order. A value means handled; a WM_CLOSE
  // that comes back unhandled is one the window must carry out.
  std::optional<LRESULT> HandleWindowMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // The application's first frame is up.
  void OnFirstFrame();

  // A second start handed over its command line.
  void ReceiveHandOver(const HandOver& hand_over);

  TrayIcon& tray() { return tray_; }

 private:
  WindowPolicy policy_;
  TrayIcon tray_;
  SessionWatch session_;
  // Last, so that it goes first: once it is gone no call of the application
  // reaches the parts.
  DesktopBridge bridge_;
};

#endif  // RUNNER_DESKTOP_PARTS_H_
