// A second start's hand-over payload, as any process on the desktop can send
// it: the decoder reads nothing outside the data, accepts only what the
// encoder would write, and what it accepts re-encodes to the very same bytes.
#include <cstring>
#include <optional>
#include <vector>

#include "common/hand_over.h"
#include "promise.h"

namespace {

void CheckText(const std::string& text) {
  PROMISE(text.size() <= kMaxHandOverTextBytes);
  PROMISE(text.find('\0') == std::string::npos);
  PROMISE(DecodeUtf8(text, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<HandOver> hand_over = DecodeHandOver(kHandOverTag, data, size);
  // Only the tag in all its bits opens the payload.
  PROMISE(!DecodeHandOver(kHandOverTag ^ 1, data, size));
  PROMISE(!DecodeHandOver(kHandOverTag ^ (uint64_t{1} << 63), data, size));
  if (!hand_over) {
    return 0;
  }
  PROMISE(hand_over->arguments.size() <= kMaxHandOverArguments);
  for (const std::string& argument : hand_over->arguments) {
    CheckText(argument);
  }
  CheckText(hand_over->working_directory);
  const std::optional<std::vector<uint8_t>> encoded = EncodeHandOver(*hand_over);
  PROMISE(encoded.has_value());
  PROMISE(encoded->size() == size && std::memcmp(encoded->data(), data, size) == 0);
  return 0;
}
