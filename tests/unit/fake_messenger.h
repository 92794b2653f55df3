// The engine's side of a channel, played in process: a messenger that hands
// encoded calls to the registered handler and keeps what the host sends, the
// encoding of a call as the engine delivers it, and the decoding of an answer.
#ifndef TESTS_UNIT_FAKE_MESSENGER_H_
#define TESTS_UNIT_FAKE_MESSENGER_H_

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wire_bytes.h"

namespace test_support {

// Every reply to one delivered message, also those that arrive after the
// handler returned.
struct Replies {
  std::vector<Bytes> received;

  size_t count() const { return received.size(); }
  // The latest reply; empty when none came.
  Bytes last() const { return received.empty() ? Bytes() : received.back(); }
};

class FakeMessenger : public flutter::BinaryMessenger {
 public:
  struct Sent {
    std::string channel;
    Bytes message;
    // Empty when the host expects no answer.
    flutter::BinaryReply reply;
  };

  void Send(const std::string& channel,
            const uint8_t* message,
            size_t message_size,
            flutter::BinaryReply reply) const override {
    sent_.push_back({channel, Bytes(message, message + message_size), std::move(reply)});
  }

  void SetMessageHandler(const std::string& channel,
                         flutter::BinaryMessageHandler handler) override {
    if (handler) {
      handlers_[channel] = std::move(handler);
    } else {
      handlers_.erase(channel);
    }
  }

  bool HasHandler(const std::string& channel) const { return handlers_.count(channel) != 0; }

  // Delivers `message` to the channel's handler as the application would.
  std::shared_ptr<Replies> Deliver(const std::string& channel, const Bytes& message) {
    auto replies = std::make_shared<Replies>();
    const auto found = handlers_.find(channel);
    if (found == handlers_.end()) {
      ADD_FAILURE() << "no handler on " << channel;
      return replies;
    }
    // A copy: the handler may replace itself while it runs.
    const flutter::BinaryMessageHandler handler = found->second;
    handler(message.data(), message.size(), [replies](const uint8_t* reply, size_t size) {
      replies->received.emplace_back(reply, reply + size);
    });
    return replies;
  }

  std::vector<Sent>& sent() { return sent_; }
  const std::vector<Sent>& sent() const { return sent_; }

 private:
  std::map<std::string, flutter::BinaryMessageHandler> handlers_;
  mutable std::vector<Sent> sent_;
};

// A call as the engine delivers it. `arguments` empty means the call carries
// none at all (the encoding stops right after the name), unlike a null value.
inline Bytes EncodeCall(const std::string& method,
                        const std::optional<flutter::EncodableValue>& arguments) {
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  const flutter::MethodCall<> call(method, std::make_unique<flutter::EncodableValue>(
                                               arguments.value_or(flutter::EncodableValue())));
  Bytes bytes = *codec.EncodeMethodCall(call);
  if (!arguments) {
    bytes.pop_back();  // the null value's one-byte tag
  }
  return bytes;
}

// A decoded answer to one call.
struct Reply {
  enum class Kind { kUndecodable, kSuccess, kError, kNotImplemented };
  Kind kind = Kind::kUndecodable;
  flutter::EncodableValue value;
  std::string code;
  std::string message;
  bool has_details = false;
};

inline Reply DecodeReply(const Bytes& envelope) {
  Reply reply;
  flutter::MethodResultFunctions<> result(
      [&reply](const flutter::EncodableValue* value) {
        reply.kind = Reply::Kind::kSuccess;
        if (value != nullptr) {
          reply.value = *value;
        }
      },
      [&reply](const std::string& code, const std::string& message,
               const flutter::EncodableValue* details) {
        reply.kind = Reply::Kind::kError;
        reply.code = code;
        reply.message = message;
        reply.has_details = details != nullptr && !details->IsNull();
      },
      [&reply] { reply.kind = Reply::Kind::kNotImplemented; });
  flutter::StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(
      envelope.data(), envelope.size(), &result);
  return reply;
}

}  // namespace test_support

#endif  // TESTS_UNIT_FAKE_MESSENGER_H_
