/*
 * Converts between UTF-8 and UTF-16 without ever refusing input. Utf8ToUtf16 lets ReadUtf8Sequence
 * split the bytes into well-formed sequences and maximal ill-formed parts. It decodes each
 * well-formed sequence to a scalar value and writes it as one or two UTF-16 units, and writes
 * U+FFFD for each ill-formed part. Utf16ToUtf8 joins a high surrogate with a following low one,
 * turns any other surrogate into U+FFFD, and encodes every value as one to four bytes.
 */
#include "common/utf16.h"

#include <cstdint>

#include "common/strict_utf8.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, uint32_t point) {
  if (point < 0x10000) {
    out.push_back(static_cast<char16_t>(point));
    return;
  }
  // Example: U+1F600 less 0x10000 is 0xF600, whose top bits 0x3D give 0xD83D and whose low ten
  // bits 0x200 give 0xDE00.
  point -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
}

void AppendUtf8(std::string& out, uint32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | point >> 6));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | point >> 12));
    out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | point >> 18));
    out.push_back(static_cast<char>(0x80 | (point >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

// The scalar value of a well-formed sequence: the lead's bits, then six of
// each continuation byte.
uint32_t DecodeSequence(std::string_view sequence) {
  // Indexed by the sequence's length, 1 to 4 for a complete sequence, so index 0 is never read.
  static constexpr uint8_t kLeadBits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
  uint32_t point = static_cast<uint8_t>(sequence[0]) & kLeadBits[sequence.size()];
  for (size_t i = 1; i < sequence.size(); ++i) {
    point = point << 6 | (static_cast<uint8_t>(sequence[i]) & 0x3Fu);
  }
  return point;
}

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // An upper bound: a sequence of n bytes yields at most n units, and an ill-formed part of at
  // least one byte yields one.
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text);
    if (sequence.complete) {
      AppendUtf16(out, DecodeSequence(text.substr(0, sequence.length)));
    } else {
      // A stray byte or a sequence cut short is one replacement; the byte
      // that ended it is read afresh.
      out.push_back(kReplacement);
    }
    // The length is at least one for non-empty text, so the loop always advances.
    text.remove_prefix(sequence.length);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // For 0xD83D then 0xDE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives 0x1F600.
      const uint32_t point =
          0x10000 + ((uint32_t{unit} - 0xD800) << 10) + (uint32_t{text[i + 1]} - 0xDC00);
      AppendUtf8(out, point);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else {
      // A unit outside the surrogate range is its own scalar value.
      AppendUtf8(out, unit);
    }
  }
  return out;
}
