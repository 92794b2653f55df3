// The running instance's receiving end of the hand-over: a message-only
// window that a second start finds by the instance id and sends its command
// line to. It exists from before the engine runs until the main window goes,
// so a hand-over that arrives while the application is still starting, or
// while the window is in one of its modal loops, is held until it can be
// delivered.
#ifndef RUNNER_HAND_OVER_WINDOW_H_
#define RUNNER_HAND_OVER_WINDOW_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/hand_over.h"
#include "common/unique_handle.h"

class HandOverWindow {
 public:
  using Receiver = std::function<void(const HandOver&)>;

  // How many hand-overs are held while they cannot be delivered; more are
  // refused, so a flood cannot grow the process without bound.
  static constexpr size_t kMaxPending = 16;

  // Creates the window. Should that fail there is simply no window: second
  // starts then fall back to the activation broadcast.
  explicit HandOverWindow(uint64_t instance_id);
  ~HandOverWindow() = default;

  HandOverWindow(const HandOverWindow&) = delete;
  HandOverWindow& operator=(const HandOverWindow&) = delete;

  HWND Handle() const { return window_.get(); }

  // Delivers what is held, in arrival order, then every later hand-over as
  // it arrives.
  void SetReceiver(Receiver receiver);

  // While paused, hand-overs are held as before a receiver is set; resuming
  // delivers them in arrival order.
  void Pause();
  void Resume();

  // From now on every hand-over is answered kHandOverClosing, and nothing
  // held is delivered: the instance is closing, and the second start becomes
  // the instance once it has gone.
  void Refuse();

  // Destroys the window: second starts no longer find it, and nothing held
  // is delivered.
  void Close();

 private:
  static LRESULT CALLBACK WindowProc(HWND window,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam) noexcept;
  // kHandOverTaken for a valid hand-over that was delivered or held,
  // kHandOverClosing once refusing, kHandOverRefused otherwise.
  LRESULT OnCopyData(const COPYDATASTRUCT* copy);
  // Hands over what is held, oldest first, for as long as it may.
  void DeliverPending();

  UniqueHwnd window_;
  Receiver receiver_;
  bool paused_ = false;
  bool refusing_ = false;
  // Set while a hand-over is being delivered, so that one arriving meanwhile
  // queues behind it instead of overtaking it.
  bool delivering_ = false;
  std::vector<HandOver> pending_;
};

#endif  // RUNNER_HAND_OVER_WINDOW_H_
