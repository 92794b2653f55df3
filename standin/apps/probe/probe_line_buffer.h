// Cuts the bytes read from the driver into lines ended by '\n'.
#ifndef STANDIN_APPS_PROBE_PROBE_LINE_BUFFER_H_
#define STANDIN_APPS_PROBE_PROBE_LINE_BUFFER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace probe {

inline constexpr size_t kMaxLineLength = size_t{1} << 20;

struct Line {
  // The line without its '\n'; for an over-long line only its head, enough
  // to read the ID from.
  std::string text;
  bool too_long = false;
};

class LineBuffer {
 public:
  explicit LineBuffer(size_t max_length = kMaxLineLength) : max_length_(max_length) {}

  void Append(std::string_view bytes) {
    if (start_ > 0 && start_ == pending_.size()) {
      pending_.clear();
      start_ = 0;
    }
    pending_.append(bytes);
  }

  // Takes the next complete line out of the buffer. Each call copies the
  // line out first, so a caller may append and take lines re-entrantly while
  // it handles one.
  std::optional<Line> Next() {
    while (true) {
      const size_t end = pending_.find('\n', start_);
      if (discarding_) {
        if (end == std::string::npos) {
          pending_.clear();
          start_ = 0;
          return std::nullopt;
        }
        start_ = end + 1;
        discarding_ = false;
        return Line{std::exchange(discarded_head_, {}), true};
      }
      if (end == std::string::npos) {
        if (pending_.size() - start_ > max_length_) {
          discarded_head_ = pending_.substr(start_, kHeadLength);
          discarding_ = true;
          continue;
        }
        Compact();
        return std::nullopt;
      }
      const size_t length = end - start_;
      Line line;
      if (length > max_length_) {
        line.text = pending_.substr(start_, kHeadLength);
        line.too_long = true;
      } else {
        line.text = pending_.substr(start_, length);
      }
      start_ = end + 1;
      return line;
    }
  }

 private:
  // Long enough for any verb and ID.
  static constexpr size_t kHeadLength = 64;

  void Compact() {
    if (start_ > 0) {
      pending_.erase(0, start_);
      start_ = 0;
    }
  }

  size_t max_length_;
  std::string pending_;
  size_t start_ = 0;
  bool discarding_ = false;
  std::string discarded_head_;
};

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_LINE_BUFFER_H_
