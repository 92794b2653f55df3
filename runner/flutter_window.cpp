#include "runner/flutter_window.h"

#include <optional>
#include <utility>

#include "diagnostics/crash_handler.h"
#include "diagnostics/startup_timeline.h"
#include "runner/desktop_parts.h"
#include "runner/message_loop.h"
#include "runner/project_plugins.h"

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
  // The thread that reports a crash the crashing thread cannot (a stack
  // overflow) must exist before the engine starts. It is made only now, after
  // the native window: under Wine a second thread in the process, even a
  // suspended one, makes the creation of the first window several
  // milliseconds slower.
  StartCrashReporter();
  MarkStartup(StartupMark::kCrashReporter);
  const RECT frame = ClientArea();
  controller_ = std::make_unique<flutter::FlutterViewController>(
      frame.right - frame.left, frame.bottom - frame.top, project_);
  if (!controller_->engine() || !controller_->view()) {
    // Its engine is gone with the failure: nothing more may reach it.
    controller_.reset();
    return false;
  }
  MarkStartup(StartupMark::kEngineCreated);
  RegisterProjectPlugins(*controller_->engine());
  MarkStartup(StartupMark::kPluginsRegistered);
  parts_ = std::make_unique<DesktopParts>(Handle(), controller_->engine()->messenger(),
                                          instance_id_, modal_loops_, update_settings_, arguments_);
  // A second start that comes now would hand its arguments to an application
  // that has quit: it is refused, and becomes the instance once this one has
  // gone.
  parts_->SetQuitObserver([this] { hand_over_.Refuse(); });
  MarkStartup(StartupMark::kPartsCreated);
  SetContent(controller_->view()->GetNativeWindow());
  controller_->engine()->SetNextFrameCallback([this]() { OnFirstFrame(); });
  // Makes the engine produce a frame after the callback is in place.
  controller_->ForceRedraw();
  return true;
}

flutter::BinaryMessenger* FlutterWindow::messenger() const {
  return controller_ ? controller_->engine()->messenger() : nullptr;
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
  WithdrawDeferred(this);
  closing_ = false;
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
  // WM_CLOSE never reaches the engine: the real engine's own lifecycle
  // handling, the first of its top-level delegates, takes the WM_CLOSE of the
  // process's last top-level window for itself (asks the application, posts it
  // again later), which would take the close away from the parts and from
  // CarryOutClose. The stand-in has no such handler, so no test would notice.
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
  if (closing_) {
    return;
  }
  closing_ = true;
  // Whatever loop dispatched this close (one of ours, a plugin's dialog, the
  // shell's, DefWindowProc's own move or size loop) has frames of the host,
  // the wrapper or the engine under it, which use the parts and the engine
  // once it returns. So the window only goes once the last frame has
  // returned; the loops that the host counts are asked to end now, and one it
  // cannot end (a plugin's message box) holds the close until the user ends
  // it.
  modal_loops_.EndAll();
  DeferUntilNoHostFrame(this, Handle(), [this] { Destroy(); });
}

void FlutterWindow::OnModalLoopsRunning(bool running) {
  if (running) {
    // A second start that hands over now is answered after the loop.
    hand_over_.Pause();
    return;
  }
  if (!closing_) {
    hand_over_.Resume();
  }
}
