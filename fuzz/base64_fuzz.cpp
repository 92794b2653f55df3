// Detached signatures in base64: what is accepted is canonical (encoding the
// bytes again gives back the text, less trailing blanks), and any bytes
// encoded by the standard rules decode to themselves.
#include <string>
#include <string_view>
#include <vector>

#include "promise.h"
#include "update/base64.h"

namespace {

std::string Encode(const uint8_t* data, size_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < size; i += 3) {
    uint32_t value = static_cast<uint32_t>(data[i]) << 16;
    if (i + 1 < size) {
      value |= static_cast<uint32_t>(data[i + 1]) << 8;
    }
    if (i + 2 < size) {
      value |= data[i + 2];
    }
    text += kAlphabet[value >> 18 & 63];
    text += kAlphabet[value >> 12 & 63];
    text += i + 1 < size ? kAlphabet[value >> 6 & 63] : '=';
    text += i + 2 < size ? kAlphabet[value & 63] : '=';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::vector<uint8_t>> bytes = DecodeBase64(text)) {
    std::string_view trimmed = text;
    while (!trimmed.empty() &&
           std::string_view(" \t\r\n").find(trimmed.back()) != std::string_view::npos) {
      trimmed.remove_suffix(1);
    }
    PROMISE(Encode(bytes->data(), bytes->size()) == trimmed);
  }
  const std::string encoded = Encode(data, size);
  const std::optional<std::vector<uint8_t>> decoded = DecodeBase64(encoded + "\r\n");
  PROMISE(decoded.has_value() && *decoded == std::vector<uint8_t>(data, data + size));
  return 0;
}
