#include "common/hand_over.h"

#include <utility>

#include "common/strict_utf8.h"

namespace {

constexpr size_t kLengthFieldBytes = 4;

// No argument of a command line and no directory can hold a NUL; one in a
// payload could only cut the text short for whoever reads it as a C string.
bool IsHandOverText(std::string_view text) {
  return text.size() <= kMaxHandOverTextBytes && text.find('\0') == std::string_view::npos &&
         IsStrictUtf8(text);
}

// Refuses every read that would go past the end.
class PayloadReader {
 public:
  PayloadReader(const uint8_t* data, size_t size) : data_(data), remaining_(size) {}

  size_t remaining() const { return remaining_; }

  bool ReadUint32(uint32_t* value) {
    if (remaining_ < kLengthFieldBytes) {
      return false;
    }
    *value = static_cast<uint32_t>(data_[0]) | static_cast<uint32_t>(data_[1]) << 8 |
             static_cast<uint32_t>(data_[2]) << 16 | static_cast<uint32_t>(data_[3]) << 24;
    Advance(kLengthFieldBytes);
    return true;
  }

  // A length field, then that many bytes of valid text.
  bool ReadText(std::string* text) {
    uint32_t length = 0;
    if (!ReadUint32(&length) || length > remaining_ || length > kMaxHandOverTextBytes) {
      return false;
    }
    const std::string_view view(reinterpret_cast<const char*>(data_), length);
    if (!IsHandOverText(view)) {
      return false;
    }
    text->assign(view);
    Advance(length);
    return true;
  }

 private:
  void Advance(size_t count) {
    data_ += count;
    remaining_ -= count;
  }

  const uint8_t* data_;
  size_t remaining_;
};

void AppendUint32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

void AppendText(std::vector<uint8_t>& out, const std::string& text) {
  AppendUint32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::wstring HandOverWindowName(uint64_t instance_id) {
  return kHandOverWindowNamePrefix + std::to_wstring(instance_id);
}

std::optional<std::vector<uint8_t>> EncodeHandOver(const HandOver& hand_over) {
  if (hand_over.arguments.size() > kMaxHandOverArguments ||
      !IsHandOverText(hand_over.working_directory)) {
    return std::nullopt;
  }
  size_t size = 3 * kLengthFieldBytes + hand_over.working_directory.size();
  for (const std::string& argument : hand_over.arguments) {
    if (!IsHandOverText(argument)) {
      return std::nullopt;
    }
    size += kLengthFieldBytes + argument.size();
  }
  if (size > kMaxHandOverBytes) {
    return std::nullopt;
  }
  std::vector<uint8_t> payload;
  payload.reserve(size);
  AppendUint32(payload, kHandOverVersion);
  AppendUint32(payload, static_cast<uint32_t>(hand_over.arguments.size()));
  for (const std::string& argument : hand_over.arguments) {
    AppendText(payload, argument);
  }
  AppendText(payload, hand_over.working_directory);
  return payload;
}

std::optional<HandOver> DecodeHandOver(uint64_t tag, const void* data, size_t size) {
  if (tag != kHandOverTag || data == nullptr || size == 0 || size > kMaxHandOverBytes) {
    return std::nullopt;
  }
  PayloadReader reader(static_cast<const uint8_t*>(data), size);
  uint32_t version = 0;
  uint32_t count = 0;
  if (!reader.ReadUint32(&version) || version != kHandOverVersion || !reader.ReadUint32(&count) ||
      count > kMaxHandOverArguments) {
    return std::nullopt;
  }
  // Each argument and the directory need at least their length field: a
  // count that cannot fit is refused before anything is reserved for it.
  if (count >= reader.remaining() / kLengthFieldBytes) {
    return std::nullopt;
  }
  HandOver hand_over;
  hand_over.arguments.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string argument;
    if (!reader.ReadText(&argument)) {
      return std::nullopt;
    }
    hand_over.arguments.push_back(std::move(argument));
  }
  if (!reader.ReadText(&hand_over.working_directory) || reader.remaining() != 0) {
    return std::nullopt;
  }
  return hand_over;
}
