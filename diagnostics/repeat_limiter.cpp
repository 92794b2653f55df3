#include "diagnostics/repeat_limiter.h"

#include <algorithm>

bool RepeatLimiter::Admit(std::string_view key, uint64_t now_ms) {
  const auto window = std::find_if(windows_.begin(), windows_.end(),
                                   [key](const Window& w) { return w.key == key; });
  if (window == windows_.end() || now_ms - window->start_ms >= kWindowMs) {
    if (window != windows_.end()) {
      // A passed window whose count nobody took: it would be lost with the window, so the
      // new one carries it on.
      window->start_ms = now_ms;
      window->written = 1;
      return true;
    }
    windows_.push_back(Window{std::string(key), now_ms, 1, 0});
    return true;
  }
  if (window->written < kBurst) {
    ++window->written;
    return true;
  }
  ++window->left_out;
  return false;
}

std::vector<RepeatLimiter::LeftOut> RepeatLimiter::TakePassed(uint64_t now_ms) {
  std::vector<LeftOut> passed;
  const auto has_passed = [now_ms](const Window& window) {
    return now_ms - window.start_ms >= kWindowMs;
  };
  for (const Window& window : windows_) {
    if (has_passed(window) && window.left_out > 0) {
      passed.push_back(LeftOut{window.key, window.left_out});
    }
  }
  // Windows that passed are forgotten, so the list only holds the kinds seen lately.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), has_passed), windows_.end());
  return passed;
}

std::vector<RepeatLimiter::LeftOut> RepeatLimiter::TakeAll() {
  std::vector<LeftOut> all;
  for (Window& window : windows_) {
    if (window.left_out > 0) {
      all.push_back(LeftOut{window.key, window.left_out});
      window.left_out = 0;
    }
  }
  return all;
}
