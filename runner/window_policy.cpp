#include "runner/window_policy.h"

#include "common/activation.h"

namespace {

constexpr long long kLogicalDpi = 96;

// ceil(logical * dpi / 96) in whole numbers: a floating-point scale such as
// 100 / 96 is stored slightly too large and would round an exact 500 up to 501.
LONG ScaleUp(int logical, UINT dpi) {
  const long long product = static_cast<long long>(logical) * dpi;
  return static_cast<LONG>((product + kLogicalDpi - 1) / kLogicalDpi);
}

}  // namespace

SIZE MinimumClientSize(UINT dpi) {
  return SIZE{ScaleUp(kMinimumLogicalClientWidth, dpi), ScaleUp(kMinimumLogicalClientHeight, dpi)};
}

WindowPolicy::WindowPolicy(HWND window, uint64_t instance_id)
    : window_(window),
      instance_id_(instance_id),
      // A failed registration gives 0, which matches no message.
      activate_message_(RegisterActivationMessage()) {}

std::optional<LRESULT> WindowPolicy::HandleWindowMessage(UINT message,
                                                         WPARAM wparam,
                                                         LPARAM lparam,
                                                         DesktopEvents& events) {
  switch (message) {
    case WM_GETMINMAXINFO:
      ApplyMinimumTrackSize(reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_CLOSE:
      // The application decides about closing until it has called "quit".
      if (!quitting_) {
        events.OnCloseRequested();
        return 0;
      }
      return std::nullopt;
    default:
      break;
  }
  // Registered ids are only known at run time, so they cannot be cases.
  if (IsRegisteredMessage(message, activate_message_)) {
    // Other data directories' instances broadcast too: swallow theirs.
    if (IsActivationFor(wparam, instance_id_)) {
      BringToFront();
      events.OnShown();
    }
    return 0;
  }
  return std::nullopt;
}

void WindowPolicy::ReceiveHandOver(const HandOver& hand_over, DesktopEvents& events) {
  events.OnSecondInstance(hand_over);
  BringToFront();
  events.OnShown();
}

void WindowPolicy::BringToFront() {
  // ShowWindow answers the previous visibility, not success; nothing to act on.
  if (::IsIconic(window_)) {
    (void)::ShowWindow(window_, SW_RESTORE);
  } else {
    (void)::ShowWindow(window_, SW_SHOW);
  }
  (void)::SetForegroundWindow(window_);
}

void WindowPolicy::Hide() {
  // ShowWindow answers the previous visibility, not success.
  (void)::ShowWindow(window_, SW_HIDE);
}

void WindowPolicy::Quit() {
  if (!quitting_ && quit_observer_) {
    quit_observer_();
  }
  quitting_ = true;
  // Posted, not sent: the reply to "quit" goes out before the window starts
  // closing.
  (void)::PostMessageW(window_, WM_CLOSE, 0, 0);
}

void WindowPolicy::ApplyMinimumTrackSize(MINMAXINFO* info) const {
  if (info == nullptr) {
    return;
  }
  const UINT dpi = ::GetDpiForWindow(window_);
  const SIZE client = MinimumClientSize(dpi);
  RECT frame{0, 0, client.cx, client.cy};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE));
  // On failure the rectangle stays the bare client size, still a sane minimum.
  (void)::AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, dpi);
  info->ptMinTrackSize.x = frame.right - frame.left;
  info->ptMinTrackSize.y = frame.bottom - frame.top;
}
