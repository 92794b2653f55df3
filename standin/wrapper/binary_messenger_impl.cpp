#include "binary_messenger_impl.h"

#include <utility>

namespace flutter {

namespace {

void OnReply(const uint8_t* data, size_t data_size, void* user_data) {
  std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
  (*reply)(data, data_size);
}

void OnMessage(FlutterDesktopMessengerRef messenger,
               const FlutterDesktopMessage* message,
               void* user_data) {
  // A copy: the handler may replace or remove itself while it runs.
  BinaryMessageHandler handler = *static_cast<BinaryMessageHandler*>(user_data);
  const FlutterDesktopMessageResponseHandle* response_handle = message->response_handle;
  // The engine ignores an answer to a handle it no longer knows, so a second
  // call, or one after the engine has gone, does nothing.
  BinaryReply reply = [messenger, response_handle](const uint8_t* data, size_t data_size) {
    FlutterDesktopMessengerSendResponse(messenger, response_handle, data, data_size);
  };
  handler(message->message, message->message_size, std::move(reply));
}

}  // namespace

BinaryMessengerImpl::BinaryMessengerImpl(FlutterDesktopMessengerRef messenger)
    : messenger_(messenger) {}

BinaryMessengerImpl::~BinaryMessengerImpl() {
  for (const auto& entry : handlers_) {
    FlutterDesktopMessengerSetCallback(messenger_, entry.first.c_str(), nullptr, nullptr);
  }
}

void BinaryMessengerImpl::Send(const std::string& channel,
                               const uint8_t* message,
                               size_t message_size,
                               BinaryReply reply) const {
  if (!reply) {
    FlutterDesktopMessengerSend(messenger_, channel.c_str(), message, message_size);
    return;
  }
  // Owned by the engine's pending reply from here on; an engine that goes
  // away with the reply outstanding leaks it, which is all it can do.
  auto pending = std::make_unique<BinaryReply>(std::move(reply));
  if (FlutterDesktopMessengerSendWithReply(messenger_, channel.c_str(), message, message_size,
                                           &OnReply, pending.get())) {
    static_cast<void>(pending.release());
  }
}

void BinaryMessengerImpl::SetMessageHandler(const std::string& channel,
                                            BinaryMessageHandler handler) {
  if (!handler) {
    FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), nullptr, nullptr);
    handlers_.erase(channel);
    return;
  }
  auto stored = std::make_unique<BinaryMessageHandler>(std::move(handler));
  FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), &OnMessage, stored.get());
  handlers_[channel] = std::move(stored);
}

}  // namespace flutter
