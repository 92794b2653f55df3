#ifndef STANDIN_WRAPPER_FLUTTER_STANDARD_MESSAGE_CODEC_H_
#define STANDIN_WRAPPER_FLUTTER_STANDARD_MESSAGE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "encodable_value.h"
#include "message_codec.h"

namespace flutter {

// The standard binary encoding of an EncodableValue, without custom types.
//
// Encoding fails (null) for a CustomEncodableValue anywhere in the value and
// for containers nested deeper than decoding accepts. Decoding reads the
// "large integer as text" kind as a plain string.
class StandardMessageCodec : public MessageCodec<EncodableValue> {
 public:
  static const StandardMessageCodec& GetInstance();

 protected:
  std::unique_ptr<std::vector<uint8_t>> EncodeMessageInternal(
      const EncodableValue& message) const override;
  std::unique_ptr<EncodableValue> DecodeMessageInternal(const uint8_t* binary_message,
                                                        size_t message_size) const override;

 private:
  StandardMessageCodec() = default;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_STANDARD_MESSAGE_CODEC_H_
