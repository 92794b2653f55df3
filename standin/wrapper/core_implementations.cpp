// The wrapper's classes that are not templates: the messenger over the flat
// interface, and the reply bookkeeping behind every method result.
#include <iostream>
#include <memory>
#include <utility>

#include "binary_messenger_impl.h"
#include "flutter/engine_method_result.h"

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
  // The answer may come later, from any thread, after the engine has gone:
  // it keeps the messenger alive, and is sent under the lock only while the
  // engine can take it.
  auto reference = std::make_shared<MessengerReference>(messenger);
  BinaryReply reply = [reference, response_handle](const uint8_t* data, size_t data_size) {
    FlutterDesktopMessengerRef locked = FlutterDesktopMessengerLock(reference->get());
    if (FlutterDesktopMessengerIsAvailable(locked)) {
      FlutterDesktopMessengerSendResponse(locked, response_handle, data, data_size);
    }
    FlutterDesktopMessengerUnlock(locked);
  };
  handler(message->message, message->message_size, std::move(reply));
}

}  // namespace

BinaryMessengerImpl::BinaryMessengerImpl(FlutterDesktopMessengerRef messenger)
    : messenger_(messenger) {}

BinaryMessengerImpl::~BinaryMessengerImpl() {
  if (handlers_.empty()) {
    return;
  }
  // Handlers still installed point at this object. An engine that has gone
  // took them with it; one still running must forget them.
  FlutterDesktopMessengerRef locked = FlutterDesktopMessengerLock(messenger_.get());
  if (FlutterDesktopMessengerIsAvailable(locked)) {
    for (const auto& entry : handlers_) {
      FlutterDesktopMessengerSetCallback(locked, entry.first.c_str(), nullptr, nullptr);
    }
  }
  FlutterDesktopMessengerUnlock(locked);
}

void BinaryMessengerImpl::Send(const std::string& channel,
                               const uint8_t* message,
                               size_t message_size,
                               BinaryReply reply) const {
  if (!reply) {
    FlutterDesktopMessengerSend(messenger_.get(), channel.c_str(), message, message_size);
    return;
  }
  // Owned by the engine's pending reply from here on; an engine that goes
  // away with the reply outstanding leaks it, which is all it can do.
  auto pending = std::make_unique<BinaryReply>(std::move(reply));
  if (FlutterDesktopMessengerSendWithReply(messenger_.get(), channel.c_str(), message, message_size,
                                           &OnReply, pending.get())) {
    static_cast<void>(pending.release());
  }
}

void BinaryMessengerImpl::SetMessageHandler(const std::string& channel,
                                            BinaryMessageHandler handler) {
  if (!handler) {
    FlutterDesktopMessengerSetCallback(messenger_.get(), channel.c_str(), nullptr, nullptr);
    handlers_.erase(channel);
    return;
  }
  auto stored = std::make_unique<BinaryMessageHandler>(std::move(handler));
  FlutterDesktopMessengerSetCallback(messenger_.get(), channel.c_str(), &OnMessage, stored.get());
  handlers_[channel] = std::move(stored);
}

ReplyManager::ReplyManager(BinaryReply reply_handler) : reply_handler_(std::move(reply_handler)) {}

ReplyManager::~ReplyManager() {
  if (!responded_) {
    std::cerr << "Warning: Failed to respond to a message. This is a memory leak." << std::endl;
  }
}

void ReplyManager::SendResponseData(const std::vector<uint8_t>* data) {
  if (responded_) {
    std::cerr << "Error: Response can be set only once. Ignoring duplicate response." << std::endl;
    return;
  }
  responded_ = true;
  BinaryReply reply = std::move(reply_handler_);
  reply_handler_ = nullptr;
  if (!reply) {
    return;
  }
  if (data == nullptr) {
    reply(nullptr, 0);
  } else {
    reply(data->data(), data->size());
  }
}

namespace internal {

void ReportDuplicateResult() {
  std::cerr << "Error: Only one of Success, Error, or NotImplemented can be called, and it can "
               "be called exactly once. Ignoring duplicate result."
            << std::endl;
}

void ReportUnencodableResult() {
  std::cerr << "Error: Unable to encode the result; answering not implemented." << std::endl;
}

}  // namespace internal

}  // namespace flutter
