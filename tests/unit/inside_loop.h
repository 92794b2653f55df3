// Acting from inside the host's modal loops: a thread timer fires inside
// whichever loop dispatches the thread's messages, so it can wait there until
// the loop under test shows and then act once, as a posted method call would.
#ifndef TESTS_UNIT_INSIDE_LOOP_H_
#define TESTS_UNIT_INSIDE_LOOP_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <utility>

#include "common/modal_loops.h"

namespace test_support {

class InsideLoop {
 public:
  static constexpr UINT kTickMilliseconds = 20;
  static constexpr int kGiveUpTicks = 250;

  // Runs `act` once, as soon as `showing` holds. `give_up` closes the loop by
  // other means if it is still there long after, so a failing test cannot
  // hang.
  InsideLoop(std::function<bool()> showing,
             std::function<void()> act,
             std::function<void()> give_up)
      : showing_(std::move(showing)), act_(std::move(act)), give_up_(std::move(give_up)) {
    timer_ = ::SetTimer(nullptr, 0, kTickMilliseconds, &InsideLoop::OnTimer);
    EXPECT_NE(timer_, 0u);
    Active()[timer_] = this;
  }
  ~InsideLoop() {
    (void)::KillTimer(nullptr, timer_);
    Active().erase(timer_);
  }
  InsideLoop(const InsideLoop&) = delete;
  InsideLoop& operator=(const InsideLoop&) = delete;

  bool acted() const { return acted_; }

 private:
  // By thread timer: several may wait at once, each for its own moment.
  static std::map<UINT_PTR, InsideLoop*>& Active() {
    static std::map<UINT_PTR, InsideLoop*> active;
    return active;
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    const auto found = Active().find(timer);
    if (found != Active().end()) {
      found->second->Tick();
    }
  }

  void Tick() {
    if (++ticks_ > kGiveUpTicks) {
      if (ticks_ == kGiveUpTicks + 1) {
        ADD_FAILURE() << "the loop was still there long after";
      }
      give_up_();
      return;
    }
    if (acted_ || !showing_()) {
      return;
    }
    acted_ = true;
    act_();
  }

  std::function<bool()> showing_;
  std::function<void()> act_;
  std::function<void()> give_up_;
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  bool acted_ = false;
};

// Ends every counted loop from inside the loop under test, as a close of the
// main window does, and notes how many loops ran then.
class LoopEnder {
 public:
  LoopEnder(ModalLoops& loops, std::function<bool()> showing, std::function<void()> give_up)
      : inside_(
            std::move(showing),
            [this, &loops] {
              depth_seen_ = loops.depth();
              loops.EndAll();
            },
            std::move(give_up)) {}

  // How many loops ran when the loop under test showed; 0 if it never did.
  size_t depth_seen() const { return depth_seen_; }

 private:
  size_t depth_seen_ = 0;
  InsideLoop inside_;
};

}  // namespace test_support

#endif  // TESTS_UNIT_INSIDE_LOOP_H_
