// The standard message codec and the method codec built on it.
#include <utility>

#include "flutter/standard_message_codec.h"
#include "flutter/standard_method_codec.h"

#include "byte_reader.h"
#include "byte_writer.h"
#include "standard_value_serializer.h"

namespace flutter {
namespace {

// First byte of every encoded method result: 0 is followed by one value, 1 by the code, the
// message and the details.
constexpr uint8_t kSuccessEnvelope = 0;
constexpr uint8_t kErrorEnvelope = 1;

// Written in place of missing arguments, results and details, and in place of an empty error
// message.
const EncodableValue kNullValue;

// Reads one whole value and accepts it only if it holds a string, whose text it moves out; an
// int32 or null value in that position fails the read.
bool ReadString(internal::ByteReader* reader, std::string* text) {
  EncodableValue value;
  if (!internal::ReadValue(reader, &value)) {
    return false;
  }
  std::string* decoded = std::get_if<std::string>(&value);
  if (decoded == nullptr) {
    return false;
  }
  *text = std::move(*decoded);
  return true;
}

}  // namespace

// A function-local static, built once on first use and shared by every caller.
const StandardMessageCodec& StandardMessageCodec::GetInstance() {
  static const StandardMessageCodec instance;
  return instance;
}

// Returns null when WriteValue rejects the value, and the partly written buffer is freed with the
// unique_ptr.
std::unique_ptr<std::vector<uint8_t>> StandardMessageCodec::EncodeMessageInternal(
    const EncodableValue& message) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  internal::ByteWriter writer(encoded.get());
  if (!internal::WriteValue(message, &writer)) {
    return nullptr;
  }
  return encoded;
}

// Succeeds only when exactly one value fills the input: any trailing byte after it makes the whole
// message invalid.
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

const StandardMethodCodec& StandardMethodCodec::GetInstance() {
  static const StandardMethodCodec instance;
  return instance;
}

// Accepts a string name, then at most one argument value, and nothing after it; a name followed by
// two values is rejected.
std::unique_ptr<MethodCall<EncodableValue>> StandardMethodCodec::DecodeMethodCallInternal(
    const uint8_t* message,
    size_t message_size) const {
  internal::ByteReader reader(message, message_size);
  std::string method_name;
  if (!ReadString(&reader, &method_name)) {
    return nullptr;
  }
  // Present even when the call ends after its name: then null.
  auto arguments = std::make_unique<EncodableValue>();
  // Arguments are read only if bytes remain after the name, and then they must be the last bytes
  // of the call.
  if (!reader.at_end() && (!internal::ReadValue(&reader, arguments.get()) || !reader.at_end())) {
    return nullptr;
  }
  return std::make_unique<MethodCall<EncodableValue>>(std::move(method_name), std::move(arguments));
}

// Always writes two values, so a call without arguments sends an explicit null, which
// DecodeMethodCallInternal reads back as null arguments.
std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeMethodCallInternal(
    const MethodCall<EncodableValue>& method_call) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  internal::ByteWriter writer(encoded.get());
  const EncodableValue* arguments = method_call.arguments();
  if (!internal::WriteValue(EncodableValue(method_call.method_name()), &writer) ||
      !internal::WriteValue(arguments ? *arguments : kNullValue, &writer)) {
    return nullptr;
  }
  return encoded;
}

// Example: a missing result encodes as the two bytes 0 0, the success byte followed by the null
// type byte.
std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeSuccessEnvelopeInternal(
    const EncodableValue* result) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  internal::ByteWriter writer(encoded.get());
  writer.WriteByte(kSuccessEnvelope);
  if (!internal::WriteValue(result ? *result : kNullValue, &writer)) {
    return nullptr;
  }
  return encoded;
}

// Writes the error byte, then three values in a fixed order that
// DecodeAndProcessResponseEnvelopeInternal reads back: code, message, details.
std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeErrorEnvelopeInternal(
    const std::string& error_code,
    const std::string& error_message,
    const EncodableValue* error_details) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  internal::ByteWriter writer(encoded.get());
  writer.WriteByte(kErrorEnvelope);
  if (!internal::WriteValue(EncodableValue(error_code), &writer) ||
      // An empty message travels as null.
      !internal::WriteValue(error_message.empty() ? kNullValue : EncodableValue(error_message),
                            &writer) ||
      !internal::WriteValue(error_details ? *error_details : kNullValue, &writer)) {
    return nullptr;
  }
  return encoded;
}

// Returns false only for malformed bytes. Every accepted response calls exactly one of
// NotImplemented, Success or Error on result.
bool StandardMethodCodec::DecodeAndProcessResponseEnvelopeInternal(
    const uint8_t* response,
    size_t response_size,
    MethodResult<EncodableValue>* result) const {
  // An empty response is not an error here; it is answered as not implemented.
  if (response_size == 0) {
    result->NotImplemented();
    return true;
  }
  internal::ByteReader reader(response, response_size);
  uint8_t kind = 0;
  if (!reader.ReadByte(&kind)) {
    return false;
  }
  if (kind == kSuccessEnvelope) {
    EncodableValue value;
    if (!internal::ReadValue(&reader, &value) || !reader.at_end()) {
      return false;
    }
    result->Success(value);
    return true;
  }
  if (kind != kErrorEnvelope) {
    return false;
  }
  std::string code;
  EncodableValue message;
  EncodableValue details;
  // The code must be a string. The message and details may hold any value at this point, and the
  // message is checked next.
  if (!ReadString(&reader, &code) || !internal::ReadValue(&reader, &message) ||
      !internal::ReadValue(&reader, &details) || !reader.at_end()) {
    return false;
  }
  const std::string* message_text = std::get_if<std::string>(&message);
  // A message that is neither a string nor null makes the envelope malformed; null becomes the
  // empty string, the reverse of the encoder's rule.
  if (message_text == nullptr && !message.IsNull()) {
    return false;
  }
  const std::string empty;
  const std::string& message_ref = message_text ? *message_text : empty;
  // Null details use the two-argument Error, so details that were sent as null cannot be told
  // apart from none.
  if (details.IsNull()) {
    result->Error(code, message_ref);
  } else {
    result->Error(code, message_ref, details);
  }
  return true;
}

}  // namespace flutter
