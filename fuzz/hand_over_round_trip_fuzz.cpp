// The hand-over from the sending side: any arguments and directory (the
// input's first byte separates them, the last piece is the directory) are
// either refused by the encoder for a reason the receiver would refuse them
// too, or encoded into a payload that decodes to exactly what was sent.
#include <optional>
#include <string_view>
#include <vector>

#include "common/hand_over.h"
#include "promise.h"

namespace {

bool IsSendable(const std::string& text) {
  return text.size() <= kMaxHandOverTextBytes && text.find('\0') == std::string::npos &&
         DecodeUtf8(text, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> pieces = SplitInput(input, static_cast<char>(data[0]));
  HandOver hand_over;
  if (!pieces.empty()) {
    hand_over.working_directory = pieces.back();
    pieces.pop_back();
  }
  hand_over.arguments = pieces;

  bool sendable = IsSendable(hand_over.working_directory);
  size_t payload_size = 12 + hand_over.working_directory.size();
  for (const std::string& argument : hand_over.arguments) {
    sendable = sendable && IsSendable(argument);
    payload_size += 4 + argument.size();
  }
  const std::optional<std::vector<uint8_t>> payload = EncodeHandOver(hand_over);
  PROMISE(payload.has_value() == sendable);
  if (!payload) {
    return 0;
  }
  PROMISE(payload->size() == payload_size);
  const std::optional<HandOver> received =
      DecodeHandOver(kHandOverTag, payload->data(), payload->size());
  PROMISE(received.has_value() && *received == hand_over);
  // A payload cut short anywhere is refused.
  if (payload->size() > 1) {
    PROMISE(!DecodeHandOver(kHandOverTag, payload->data(), payload->size() - 1));
  }
  return 0;
}
