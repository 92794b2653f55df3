#include "runner/hand_over_window.h"

#include <utility>
#include <vector>

#include "common/stack_scrub.h"
#include "diagnostics/log.h"

namespace {

// Its size and why, never its bytes: a payload carries arguments and links.
void LogRefusal(size_t bytes, LogLiteral reason) {
  LogEvent(LogLevel::kWarning, "hand-over-refused", {{"bytes", bytes}, {"reason", reason}});
}

// A link may carry a sign-in token: the decoded copies are overwritten before
// their memory goes back to the heap.
void Wipe(HandOver& hand_over) {
  for (std::string& argument : hand_over.arguments) {
    WipeString(argument);
  }
  WipeString(hand_over.working_directory);
}

void WipeAll(std::vector<HandOver>& hand_overs) {
  for (HandOver& hand_over : hand_overs) {
    Wipe(hand_over);
  }
  hand_overs.clear();
}

}  // namespace

HandOverWindow::HandOverWindow(uint64_t instance_id) {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  // Registered once and kept for the life of the process.
  static const ATOM window_class = [module] {
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.lpfnWndProc = &HandOverWindow::WindowProc;
    description.hInstance = module;
    description.lpszClassName = kHandOverWindowClass;
    return ::RegisterClassExW(&description);
  }();
  if (window_class == 0) {
    return;
  }
  window_.reset(::CreateWindowExW(0, kHandOverWindowClass, HandOverWindowName(instance_id).c_str(),
                                  0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, this));
}

void HandOverWindow::SetReceiver(Receiver receiver) {
  receiver_ = std::move(receiver);
  DeliverPending();
}

void HandOverWindow::Pause() {
  paused_ = true;
}

void HandOverWindow::Resume() {
  paused_ = false;
  DeliverPending();
}

void HandOverWindow::Refuse() {
  refusing_ = true;
  WipeAll(pending_);
}

void HandOverWindow::Close() {
  window_.reset();
  receiver_ = nullptr;
  WipeAll(pending_);
}

void HandOverWindow::DeliverPending() {
  if (delivering_) {
    return;
  }
  delivering_ = true;
  while (receiver_ && !paused_ && !refusing_ && !pending_.empty()) {
    HandOver next = std::move(pending_.front());
    pending_.erase(pending_.begin());
    // A copy: the receiver may replace or drop itself while it runs.
    const Receiver receiver = receiver_;
    receiver(next);
    Wipe(next);
  }
  delivering_ = false;
}

LRESULT CALLBACK HandOverWindow::WindowProc(HWND window,
                                            UINT message,
                                            WPARAM wparam,
                                            LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_COPYDATA) {
    auto* self = reinterpret_cast<HandOverWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
      return self->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    }
    return FALSE;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT HandOverWindow::OnCopyData(const COPYDATASTRUCT* copy) {
  if (copy == nullptr) {
    return kHandOverRefused;
  }
  if (refusing_) {
    // Taken now, its event would never be sent: the application has quit.
    LogRefusal(copy->cbData, "closing");
    return kHandOverClosing;
  }
  // Whatever it holds, refused or not, the system's copy of it is on the stack.
  RequestStackScrub();
  std::optional<HandOver> hand_over = DecodeHandOver(copy->dwData, copy->lpData, copy->cbData);
  if (!hand_over) {
    LogRefusal(copy->cbData,
               copy->dwData == kHandOverTag ? LogLiteral("malformed") : LogLiteral("other-tag"));
    return kHandOverRefused;
  }
  if (pending_.size() >= kMaxPending) {
    LogRefusal(copy->cbData, "queue-full");
    return kHandOverRefused;
  }
  pending_.push_back(std::move(*hand_over));
  DeliverPending();
  return kHandOverTaken;
}
