/*
 * Checks strict UTF-8 one sequence at a time: ReadUtf8Sequence judges a lead byte and its
 * continuations, and IsStrictUtf8 walks the text, stopping at the first incomplete sequence.
 */
#include "common/strict_utf8.h"

#include <cstdint>

Utf8Sequence ReadUtf8Sequence(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t lead = bytes[0];
  size_t length = 0;
  // The allowed range of the second byte narrows for the leads whose
  // sequences could otherwise be overlong, a surrogate or above U+10FFFF.
  uint8_t low = 0x80;
  uint8_t high = 0xbf;
  if (lead < 0x80) {
    return {1, true};
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) {
      low = 0xa0;
    } else if (lead == 0xed) {
      high = 0x9f;
    }
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) {
      low = 0x90;
    } else if (lead == 0xf4) {
      high = 0x8f;
    }
  } else {
    // Stray continuations (80-BF), C0, C1 and F5-FF never lead a sequence.
    return {1, false};
  }
  size_t read = 1;
  for (; read < length && read < text.size(); ++read) {
    if (bytes[read] < low || bytes[read] > high) {
      break;
    }
    // Only the second byte has a narrowed range; later ones go back to 80-BF.
    low = 0x80;
    high = 0xbf;
  }
  // A broken sequence reports its valid bytes: E0 A0 ending the text gives {2, false}.
  return {read, read == length};
}

size_t StrictUtf8Length(std::string_view text) {
  const Utf8Sequence sequence = ReadUtf8Sequence(text);
  return sequence.complete ? sequence.length : 0;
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
