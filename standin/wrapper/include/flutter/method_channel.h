#ifndef STANDIN_WRAPPER_FLUTTER_METHOD_CHANNEL_H_
#define STANDIN_WRAPPER_FLUTTER_METHOD_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binary_messenger.h"
#include "encodable_value.h"
#include "engine_method_result.h"
#include "method_call.h"
#include "method_codec.h"
#include "method_result.h"

namespace flutter {

// A named channel that carries method calls both ways over a messenger.
// The messenger and the codec must outlive the channel and its handler.
template <typename T = EncodableValue>
class MethodChannel {
 public:
  using MethodCallHandler =
      std::function<void(const MethodCall<T>& call, std::unique_ptr<MethodResult<T>> result)>;

  MethodChannel(BinaryMessenger* messenger, const std::string& name, const MethodCodec<T>* codec)
      : messenger_(messenger), name_(name), codec_(codec) {}

  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  // Calls `method` on the other side. Absent arguments travel as null. With
  // no `result` nothing is expected back; otherwise the reply is handed to
  // it, an empty reply as NotImplemented.
  void InvokeMethod(const std::string& method,
                    std::unique_ptr<T> arguments,
                    std::unique_ptr<MethodResult<T>> result = nullptr) const {
    MethodCall<T> call(method, std::move(arguments));
    std::unique_ptr<std::vector<uint8_t>> message = codec_->EncodeMethodCall(call);
    if (!message) {
      std::cerr << "Unable to encode method call " << method << " on channel " << name_
                << std::endl;
      if (result) {
        result->Error("encode_failed", "the arguments cannot be encoded");
      }
      return;
    }
    if (!result) {
      messenger_->Send(name_, message->data(), message->size(), nullptr);
      return;
    }
    // BinaryReply is a std::function and must be copyable.
    std::shared_ptr<MethodResult<T>> shared_result = std::move(result);
    BinaryReply on_reply = [name = name_, codec = codec_, shared_result](const uint8_t* reply,
                                                                         size_t reply_size) {
      if (!codec->DecodeAndProcessResponseEnvelope(reply, reply_size, shared_result.get())) {
        std::cerr << "Unable to decode the reply on channel " << name << std::endl;
      }
    };
    messenger_->Send(name_, message->data(), message->size(), std::move(on_reply));
  }

  // Routes incoming calls to `handler`; a null handler unregisters the
  // channel from the messenger.
  void SetMethodCallHandler(MethodCallHandler handler) const {
    if (!handler) {
      messenger_->SetMessageHandler(name_, nullptr);
      return;
    }
    BinaryMessageHandler binary_handler =
        [name = name_, codec = codec_, handler = std::move(handler)](
            const uint8_t* message, size_t message_size, BinaryReply reply) {
          auto result = std::make_unique<EngineMethodResult<T>>(std::move(reply), codec);
          std::unique_ptr<MethodCall<T>> call = codec->DecodeMethodCall(message, message_size);
          if (!call) {
            std::cerr << "Unable to construct method call from message on channel " << name
                      << std::endl;
            result->NotImplemented();
            return;
          }
          handler(*call, std::move(result));
        };
    messenger_->SetMessageHandler(name_, std::move(binary_handler));
  }

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  const MethodCodec<T>* codec_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_METHOD_CHANNEL_H_
