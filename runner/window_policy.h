// The main window's own behaviour: it is never dragged smaller than its
// minimum size, closes only once the application has quit, and comes forward
// when asked, by the application or by a second start.
#ifndef RUNNER_WINDOW_POLICY_H_
#define RUNNER_WINDOW_POLICY_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "bridge/desktop_events.h"
#include "bridge/desktop_window.h"
#include "common/hand_over.h"

// The smallest client area the main window may be dragged to, in logical units.
inline constexpr int kMinimumLogicalClientWidth = 640;
inline constexpr int kMinimumLogicalClientHeight = 480;

// The logical minimum client area in physical pixels at `dpi`, rounded up.
SIZE MinimumClientSize(UINT dpi);

class WindowPolicy : public DesktopWindow {
 public:
  // Activation broadcasts count only when they carry `instance_id`.
  WindowPolicy(HWND window, uint64_t instance_id);

  WindowPolicy(const WindowPolicy&) = delete;
  WindowPolicy& operator=(const WindowPolicy&) = delete;

  // Offered each message of the window after the tray icon and the session
  // watch: the minimum size, closing and the activation broadcast. A value
  // means handled; a WM_CLOSE let through is one the window must carry out.
  std::optional<LRESULT> HandleWindowMessage(UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam,
                                             DesktopEvents& events);

  // A second start handed over: the application hears of it, then the window
  // comes forward.
  void ReceiveHandOver(const HandOver& hand_over, DesktopEvents& events);

  // DesktopWindow:
  HWND Handle() const override { return window_; }
  void BringToFront() override;
  void Hide() override;
  bool IsShown() const override { return ::IsWindowVisible(window_) != FALSE; }
  void Quit() override;

  // Told once, by the first Quit, before the close is asked for.
  void SetQuitObserver(std::function<void()> observer) { quit_observer_ = std::move(observer); }

 private:
  std::function<void()> quit_observer_;
  void ApplyMinimumTrackSize(MINMAXINFO* info) const;

  HWND window_;
  uint64_t instance_id_;
  UINT activate_message_;
  // Set by Quit and never cleared: from then on WM_CLOSE closes the window.
  bool quitting_ = false;
};

#endif  // RUNNER_WINDOW_POLICY_H_
