// Strict base64 (the standard alphabet, padded) for detached signatures.
#ifndef UPDATE_BASE64_H_
#define UPDATE_BASE64_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The bytes of `text`, or nullopt for anything but canonical padded base64.
// Blanks and line ends after the last group are ignored (a signature file may
// end with a newline); nowhere else.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

#endif  // UPDATE_BASE64_H_
