// The host's main window: runs the engine's view inside a Win32Window and
// composes the desktop parts around it. Each message goes to the parts (in the
// order DesktopParts gives), then the engine, then the base. It alone destroys
// what it holds, and only when no frame of the host is on the stack.
#ifndef RUNNER_FLUTTER_WINDOW_H_
#define RUNNER_FLUTTER_WINDOW_H_

#include <flutter/dart_project.h>
#include <flutter/flutter_view_controller.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/modal_loops.h"
#include "runner/hand_over_window.h"
#include "runner/win32_window.h"
#include "update/update_settings.h"

class DesktopParts;

class FlutterWindow : public Win32Window {
 public:
  // `arguments` (this instance's) and `update_settings` (none turns updates
  // off) go to the parts.
  FlutterWindow(const flutter::DartProject& project,
                uint64_t instance_id,
                bool start_hidden,
                std::vector<std::string> arguments,
                std::optional<UpdateSettings> update_settings);
  ~FlutterWindow() override;

 protected:
  // The running engine's messenger, for what registers its own channels beside
  // the parts; null while no engine runs.
  flutter::BinaryMessenger* messenger() const;

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
  bool OnCreated() override;
  void OnDestroying() override;

 private:
  void OnFirstFrame();
  // A close that every part let through (after "quit"): the counted loops
  // are ended, and the window goes once no frame of the host is on the stack.
  void CarryOutClose();
  void OnModalLoopsRunning(bool running);

  flutter::DartProject project_;
  uint64_t instance_id_;
  bool start_hidden_;
  std::vector<std::string> arguments_;
  std::optional<UpdateSettings> update_settings_;
  // The tray menu, the program picker and the wait at the session's end run
  // message loops inside this window's handlers.
  ModalLoops modal_loops_;
  // Set by the close until the window has gone.
  bool closing_ = false;
  // Findable by second starts from construction, before the engine runs, until
  // the window is destroyed; what arrives before the first frame, or during a
  // modal loop, is held.
  HandOverWindow hand_over_;
  // Both are released in OnDestroying, the parts first: the bridge's channel
  // uses the engine's messenger.
  std::unique_ptr<flutter::FlutterViewController> controller_;
  std::unique_ptr<DesktopParts> parts_;
};

#endif  // RUNNER_FLUTTER_WINDOW_H_
