// The host's main window: runs the engine's view inside a Win32Window and
// routes each message to the desktop bridge, then the engine, then the base.
#ifndef RUNNER_FLUTTER_WINDOW_H_
#define RUNNER_FLUTTER_WINDOW_H_

#include <flutter/dart_project.h>
#include <flutter/flutter_view_controller.h>

#include <cstdint>
#include <memory>

#include "runner/hand_over_window.h"
#include "runner/win32_window.h"

class DesktopBridge;

class FlutterWindow : public Win32Window {
 public:
  FlutterWindow(const flutter::DartProject& project, uint64_t instance_id, bool start_hidden);
  ~FlutterWindow() override;

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
  bool OnCreated() override;
  void OnDestroying() override;

 private:
  void OnFirstFrame();

  flutter::DartProject project_;
  uint64_t instance_id_;
  bool start_hidden_;
  // Findable by second starts from construction, before the engine runs, until
  // the window is destroyed; what arrives before the first frame is held.
  HandOverWindow hand_over_;
  // Both are released in OnDestroying, the bridge first: its channel uses
  // the engine's messenger.
  std::unique_ptr<flutter::FlutterViewController> controller_;
  std::unique_ptr<DesktopBridge> bridge_;
};

#endif  // RUNNER_FLUTTER_WINDOW_H_
