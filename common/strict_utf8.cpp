#include "common/strict_utf8.h"

#include <cstdint>

namespace {

bool IsContinuation(uint8_t byte) {
  return (byte & 0xc0) == 0x80;
}

}  // namespace

size_t StrictUtf8Length(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t lead = bytes[0];
  size_t length = 0;
  // The allowed range of the second byte narrows for the leads whose
  // sequences could otherwise be overlong, a surrogate or above U+10FFFF.
  uint8_t second_low = 0x80;
  uint8_t second_high = 0xbf;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) {
      second_low = 0xa0;
    } else if (lead == 0xed) {
      second_high = 0x9f;
    }
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) {
      second_low = 0x90;
    } else if (lead == 0xf4) {
      second_high = 0x8f;
    }
  } else {
    return 0;
  }
  if (length > text.size()) {
    return 0;
  }
  if (bytes[1] < second_low || bytes[1] > second_high) {
    return 0;
  }
  for (size_t k = 2; k < length; ++k) {
    if (!IsContinuation(bytes[k])) {
      return 0;
    }
  }
  return length;
}

bool IsStrictUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t length = StrictUtf8Length(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}
