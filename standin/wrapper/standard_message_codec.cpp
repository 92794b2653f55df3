/*
 * Encodes one EncodableValue to bytes and decodes it back through the shared serializer, using a
 * single shared codec instance. Encoding returns null on anything WriteValue rejects. Decoding
 * returns null unless the bytes hold exactly one value with nothing after it.
 */
#include "flutter/standard_message_codec.h"

#include <utility>

#include "byte_reader.h"
#include "byte_writer.h"
#include "standard_value_serializer.h"

namespace flutter {

const StandardMessageCodec& StandardMessageCodec::GetInstance() {
  static const StandardMessageCodec instance;
  return instance;
}

std::unique_ptr<std::vector<uint8_t>> StandardMessageCodec::EncodeMessageInternal(
    const EncodableValue& message) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  internal::ByteWriter writer(encoded.get());
  if (!internal::WriteValue(message, &writer)) {
    return nullptr;
  }
  return encoded;
}

std::unique_ptr<EncodableValue> StandardMessageCodec::DecodeMessageInternal(
    const uint8_t* binary_message,
    size_t message_size) const {
  internal::ByteReader reader(binary_message, message_size);
  auto value = std::make_unique<EncodableValue>();
  if (!internal::ReadValue(&reader, value.get()) || !reader.at_end()) {
    return nullptr;
  }
  return value;
}

}  // namespace flutter
