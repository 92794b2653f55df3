// What a fuzz target holds its decoder to: a broken promise prints what was
// promised, where, and aborts, which libFuzzer reports as a crash with the
// input that caused it.
#ifndef FUZZ_PROMISE_H_
#define FUZZ_PROMISE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#define PROMISE(condition)                                                                 \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

// The input split at `separator` into pieces (an empty input is no piece).
inline std::vector<std::string> SplitInput(std::string_view input, char separator) {
  std::vector<std::string> pieces;
  if (input.empty()) {
    return pieces;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = input.find(separator, start);
    pieces.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) {
      return pieces;
    }
    start = end + 1;
  }
}

// Decodes strict UTF-8 independently of the host's code: the code points, or
// false for anything ill-formed (overlong, surrogate, beyond U+10FFFF,
// truncated, stray continuation).
inline bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* points) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = bytes[i];
    size_t length;
    uint32_t point;
    uint32_t minimum;
    if (lead < 0x80) {
      length = 1, point = lead, minimum = 0;
    } else if ((lead & 0xe0) == 0xc0) {
      length = 2, point = lead & 0x1fu, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3, point = lead & 0x0fu, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4, point = lead & 0x07u, minimum = 0x10000;
    } else {
      return false;
    }
    if (length > text.size() - i) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xc0) != 0x80) {
        return false;
      }
      point = point << 6 | (bytes[i + k] & 0x3fu);
    }
    if (point < minimum || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
      return false;
    }
    if (points != nullptr) {
      points->push_back(point);
    }
    i += length;
  }
  return true;
}

#endif  // FUZZ_PROMISE_H_
