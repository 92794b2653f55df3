#include "runner/flutter_window.h"

#include <optional>
#include <utility>

#include "diagnostics/startup_timeline.h"
#include "runner/desktop_parts.h"

FlutterWindow::FlutterWindow(const flutter::DartProject& project,
                             uint64_t instance_id,
                             bool start_hidden,
                             std::vector<std::string> arguments,
                             std::optional<UpdateSettings> update_settings)
    : project_(project),
      instance_id_(instance_id),
      start_hidden_(start_hidden),
      arguments_(std::move(arguments)),
      update_settings_(std::move(update_settings)),
      modal_loops_([this](bool running) { OnModalLoopsRunning(running); }),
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
  MarkStartup(StartupMark::kWindowCreated);
  const RECT frame = ClientArea();
  controller_ = std::make_unique<flutter::FlutterViewController>(
      frame.right - frame.left, frame.bottom - frame.top, project_);
  if (!controller_->engine() || !controller_->view()) {
    // Its engine is gone with the failure: nothing more may reach it.
    controller_.reset();
    return false;
  }
  MarkStartup(StartupMark::kEngineCreated);
  // The plugins register here, with the engine that now runs.
  MarkStartup(StartupMark::kPluginsRegistered);
  parts_ = std::make_unique<DesktopParts>(Handle(), controller_->engine()->messenger(),
                                          instance_id_, modal_loops_, update_settings_, arguments_);
  MarkStartup(StartupMark::kPartsCreated);
  SetContent(controller_->view()->GetNativeWindow());
  controller_->engine()->SetNextFrameCallback([this]() { OnFirstFrame(); });
  // Makes the engine produce a frame after the callback is in place.
  controller_->ForceRedraw();
  return true;
}

void FlutterWindow::OnFirstFrame() {
  MarkStartup(StartupMark::kFirstFrame);
  if (!start_hidden_) {
    Show();
    MarkStartup(StartupMark::kShown);
  }
  if (parts_) {
    parts_->OnFirstFrame();
  }
  // Held until now: by its first frame the application listens for events.
  hand_over_.SetReceiver([this](const HandOver& hand_over) {
    if (parts_) {
      parts_->ReceiveHandOver(hand_over);
    }
  });
  LogStartupTimeline();
}

void FlutterWindow::OnDestroying() {
  hand_over_.Close();
  std::exchange(parts_, nullptr).reset();
  std::exchange(controller_, nullptr).reset();
  Win32Window::OnDestroying();
}

LRESULT FlutterWindow::HandleMessage(HWND window,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam) noexcept {
  if (parts_) {
    if (std::optional<LRESULT> result = parts_->HandleWindowMessage(message, wparam, lparam)) {
      return *result;
    }
  }
  if (message == WM_CLOSE) {
    CarryOutClose();
    return 0;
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

void FlutterWindow::CarryOutClose() {
  if (modal_loops_.running()) {
    // Destroyed now, the parts and the engine would be gone under the loop's
    // frames, which use them once it returns. The loops are ended instead,
    // and the close is posted again once the last has returned: posted from
    // inside one, it would come straight back.
    close_pending_ = true;
    modal_loops_.EndAll();
    return;
  }
  Destroy();
}

void FlutterWindow::OnModalLoopsRunning(bool running) {
  if (running) {
    // A second start that hands over now is answered after the loop.
    hand_over_.Pause();
    return;
  }
  if (std::exchange(close_pending_, false)) {
    // Posted: the frames of the loop that just returned are still on the
    // stack. What the hand-over window holds goes with the window.
    (void)::PostMessageW(Handle(), WM_CLOSE, 0, 0);
    return;
  }
  hand_over_.Resume();
}
