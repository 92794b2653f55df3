#ifndef STANDIN_WRAPPER_FLUTTER_STANDARD_METHOD_CODEC_H_
#define STANDIN_WRAPPER_FLUTTER_STANDARD_METHOD_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "encodable_value.h"
#include "method_call.h"
#include "method_codec.h"
#include "method_result.h"

namespace flutter {

// Method calls and envelopes built from the standard message encoding,
// without custom types.
//
// A call is the method name (a string) followed by the arguments, null when
// absent; a call that ends right after the name is decoded with null
// arguments too. A success envelope is byte 0 and the value (null when
// none). An error envelope is byte 1, the code, the message (null when
// empty; read from a string or null) and the details (null when none). An
// empty envelope means not implemented. A successful answer always reaches
// the result as a value, null included.
class StandardMethodCodec : public MethodCodec<EncodableValue> {
 public:
  static const StandardMethodCodec& GetInstance();

 protected:
  std::unique_ptr<MethodCall<EncodableValue>> DecodeMethodCallInternal(
      const uint8_t* message,
      size_t message_size) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeMethodCallInternal(
      const MethodCall<EncodableValue>& method_call) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeSuccessEnvelopeInternal(
      const EncodableValue* result) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeErrorEnvelopeInternal(
      const std::string& error_code,
      const std::string& error_message,
      const EncodableValue* error_details) const override;
  bool DecodeAndProcessResponseEnvelopeInternal(
      const uint8_t* response,
      size_t response_size,
      MethodResult<EncodableValue>* result) const override;

 private:
  StandardMethodCodec() = default;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_STANDARD_METHOD_CODEC_H_
