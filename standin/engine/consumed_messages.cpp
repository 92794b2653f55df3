/*
 * Turns the comma-separated list of window message numbers into their values, or refuses the whole
 * list. Each entry is trimmed of spaces and tabs, then read as decimal or, after a 0x prefix,
 * hexadecimal, one digit at a time with a 32-bit limit.
 */
#include "consumed_messages.h"

#include <cstdint>

namespace standin {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return std::string();
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Letters and digits map to 0 to 15; any other character gets 99, which fails the check against
// the base, as does 'a' in base 10.
int DigitValue(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < base ? value : -1;
}

std::optional<UINT> ParseNumber(const std::string& entry) {
  int base = 10;
  size_t start = 0;
  // Only a prefix followed by digits switches to hexadecimal; a bare "0x" stays decimal and fails
  // on 'x'.
  if (entry.size() > 2 && entry[0] == '0' && (entry[1] == 'x' || entry[1] == 'X')) {
    base = 16;
    start = 2;
  }
  if (start >= entry.size()) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (size_t i = start; i < entry.size(); ++i) {
    const int digit = DigitValue(entry[i], base);
    if (digit < 0) {
      return std::nullopt;
    }
    // The check after each digit keeps the 64-bit value below 2^32 before the next multiply, so it
    // cannot overflow: "0x100000000" fails on its last digit.
    value = value * base + digit;
    if (value > UINT32_MAX) {
      return std::nullopt;
    }
  }
  return static_cast<UINT>(value);
}

}  // namespace

std::optional<std::vector<UINT>> ParseMessageList(const std::string& text) {
  std::vector<UINT> messages;
  if (Trimmed(text).empty()) {
    return messages;
  }
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // An empty entry fails, so "16," or "16,,36" gives null; npos minus start takes the rest of
    // the text for the last entry.
    const std::optional<UINT> message = ParseNumber(Trimmed(text.substr(start, comma - start)));
    if (!message) {
      return std::nullopt;
    }
    messages.push_back(*message);
    if (comma == std::string::npos) {
      return messages;
    }
    start = comma + 1;
  }
}

}  // namespace standin
