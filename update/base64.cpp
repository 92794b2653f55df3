/*
 * Decodes canonical padded base64: each group of four characters is packed into 24 bits, giving
 * three bytes, or fewer for a padded last group.
 */
#include "update/base64.h"

namespace {

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  // -1 also for '=', so padding anywhere but the last two places of the last group is refused.
  return -1;
}

bool IsTrailingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
  while (!text.empty() && IsTrailingBlank(text.back())) {
    text.remove_suffix(1);
  }
  // Empty text passes this check and decodes to no bytes.
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    const size_t padding = last ? (text[group + 3] == '=') + (text[group + 2] == '=') : 0;
    if (padding == 1 && text[group + 2] == '=') {
      return std::nullopt;  // "x==y" is not padding
    }
    // Sextet i lands at bit 18 - 6i: for "QQ==", Q is 16, so value is 0x400000 | 0x10000 =
    // 0x410000 and the one byte is 0x41; "QR==" leaves 0x1000 in the low bits and is refused
    // below.
    uint32_t value = 0;
    for (size_t i = 0; i < 4 - padding; ++i) {
      const int sextet = SextetOf(text[group + i]);
      if (sextet < 0) {
        return std::nullopt;
      }
      value |= static_cast<uint32_t>(sextet) << (18 - 6 * i);
    }
    // Padded groups must leave their unused bits zero, so each byte string
    // has exactly one encoding.
    if ((padding == 1 && (value & 0xff) != 0) || (padding == 2 && (value & 0xffff) != 0)) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<uint8_t>(value >> 16));
    if (padding < 2) {
      bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    if (padding < 1) {
      bytes.push_back(static_cast<uint8_t>(value));
    }
  }
  return bytes;
}
