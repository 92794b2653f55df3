#include "runner/flutter_window.h"

#include <utility>

#include "bridge/desktop_bridge.h"

FlutterWindow::FlutterWindow(const flutter::DartProject& project,
                             uint64_t instance_id,
                             bool start_hidden)
    : project_(project),
      instance_id_(instance_id),
      start_hidden_(start_hidden),
      hand_over_(instance_id) {}

FlutterWindow::~FlutterWindow() {
  // Destroyed here, while this object is whole, so that WM_DESTROY runs this
  // class's OnDestroying and not only the base's.
  Destroy();
}

bool FlutterWindow::OnCreated() {
  if (!Win32Window::OnCreated()) {
    return false;
  }
  const RECT frame = ClientArea();
  // The previous controller, if any, goes only after the new one is in place.
  auto previous_controller =
      std::exchange(controller_, std::make_unique<flutter::FlutterViewController>(
                                     frame.right - frame.left, frame.bottom - frame.top, project_));
  previous_controller.reset();
  if (!controller_->engine() || !controller_->view()) {
    // Its engine is gone with the failure: nothing more may reach it.
    controller_.reset();
    return false;
  }

  auto previous_bridge = std::exchange(
      bridge_,
      std::make_unique<DesktopBridge>(controller_->engine()->messenger(), Handle(), instance_id_));
  previous_bridge.reset();

  SetContent(controller_->view()->GetNativeWindow());
  controller_->engine()->SetNextFrameCallback([this]() { OnFirstFrame(); });
  // Makes the engine produce a frame after the callback is in place.
  controller_->ForceRedraw();
  return true;
}

void FlutterWindow::OnFirstFrame() {
  if (!start_hidden_) {
    Show();
  }
  // Held until now: by its first frame the application listens for events.
  hand_over_.SetReceiver([this](const HandOver& hand_over) {
    if (bridge_) {
      bridge_->HandleSecondInstance(hand_over);
    }
  });
}

void FlutterWindow::OnDestroying() {
  hand_over_.Close();
  std::exchange(bridge_, nullptr).reset();
  std::exchange(controller_, nullptr).reset();
  Win32Window::OnDestroying();
}

LRESULT FlutterWindow::HandleMessage(HWND window,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam) noexcept {
  if (bridge_) {
    if (std::optional<LRESULT> result = bridge_->HandleWindowMessage(message, wparam, lparam)) {
      return *result;
    }
  }
  if (controller_) {
    if (std::optional<LRESULT> result =
            controller_->HandleTopLevelWindowProc(window, message, wparam, lparam)) {
      return *result;
    }
  }
  if (message == WM_FONTCHANGE && controller_) {
    controller_->engine()->ReloadSystemFonts();
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}
