// Keeps a flood of one kind of line (a burst of refused hand-over payloads, a failing call in a
// loop) from filling the log: from a kind's first line, at most kBurst lines of it are written
// within kWindowMs; the rest are counted, and once the window has passed one line says how many
// were left out. A plain class of values: the caller gives the time and holds the lock.
#ifndef DIAGNOSTICS_REPEAT_LIMITER_H_
#define DIAGNOSTICS_REPEAT_LIMITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RepeatLimiter {
 public:
  static constexpr size_t kBurst = 5;
  static constexpr uint64_t kWindowMs = 10000;

  struct LeftOut {
    std::string key;
    uint64_t count = 0;

    bool operator==(const LeftOut& other) const { return key == other.key && count == other.count; }
  };

  // Whether a line of kind `key` at `now_ms` (a monotonic clock) is written. Call TakePassed
  // first, so that a closed window's count comes out before its kind starts a new one.
  bool Admit(std::string_view key, uint64_t now_ms);

  // The kinds whose window has passed with lines left out, each given once.
  std::vector<LeftOut> TakePassed(uint64_t now_ms);

  // Every count not yet given, whether its window has passed or not: for the last line.
  std::vector<LeftOut> TakeAll();

 private:
  struct Window {
    std::string key;
    uint64_t start_ms = 0;
    size_t written = 0;
    uint64_t left_out = 0;
  };

  std::vector<Window> windows_;
};

#endif  // DIAGNOSTICS_REPEAT_LIMITER_H_
