// The wrapper's classes that are not templates: the messenger over the flat
// interface, and the reply bookkeeping behind every method result.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "binary_messenger_impl.h"
#include "flutter/engine_method_result.h"

namespace flutter {

namespace {

// The stored handlers of every messenger wrapper alive, by address. Only the
// engine's thread sets handlers and receives messages, so no lock is needed.
std::set<const StoredMessageHandler*>& LiveHandlers() {
  static std::set<const StoredMessageHandler*>* live = new std::set<const StoredMessageHandler*>();
  return *live;
}

// A stored handler that is removed is never freed: the engine may still hold
// its address, and a new handler allocated there would take a message meant
// for the old one without a fault. It is emptied and kept until the process
// ends, as the stand-in engine keeps its freed handles.
void Quarantine(std::unique_ptr<StoredMessageHandler> stored) {
  LiveHandlers().erase(stored.get());
  stored->handler = nullptr;
  static std::vector<std::unique_ptr<StoredMessageHandler>>* kept =
      new std::vector<std::unique_ptr<StoredMessageHandler>>();
  kept->push_back(std::move(stored));
}

// Where the real wrapper would go on into freed memory, the process ends as
// the stand-in engine ends it on a fault: one line and its exit code (the
// engine's STANDIN_HANDLE_FAULT_EXIT_CODE; this file is also laid out as an
// SDK's wrapper source, beside the engine's headers only).
constexpr int kFaultExitCode = 70;

[[noreturn]] void EndOnWrapperFault(const char* function, const char* fault) {
  const std::string line = std::string("flutter_wrapper: ") + function + ": " + fault + "\n";
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                  &written, nullptr);
  (void)TerminateProcess(GetCurrentProcess(), kFaultExitCode);
  std::_Exit(kFaultExitCode);
}

void OnReply(const uint8_t* data, size_t data_size, void* user_data) {
  std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
  (*reply)(data, data_size);
}

void OnMessage(FlutterDesktopMessengerRef messenger,
               const FlutterDesktopMessage* message,
               void* user_data) {
  auto* stored = static_cast<StoredMessageHandler*>(user_data);
  if (LiveHandlers().count(stored) == 0) {
    EndOnWrapperFault("BinaryMessenger", "message to a channel whose messenger is gone");
  }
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
  // Called where it is stored, not copied: replacing or removing it now would
  // destroy it under its own call (SetMessageHandler ends the process then).
  ++stored->running;
  stored->handler(message->message, message->message_size, std::move(reply));
  --stored->running;
}

}  // namespace

BinaryMessengerImpl::BinaryMessengerImpl(FlutterDesktopMessengerRef messenger)
    : messenger_(messenger) {}

BinaryMessengerImpl::~BinaryMessengerImpl() {
  // The engine's callbacks are left as they are; only the stand-in's own
  // record forgets the handlers, so that a message still delivered to one is
  // caught.
  for (auto& entry : handlers_) {
    Quarantine(std::move(entry.second));
  }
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
  const auto existing = handlers_.find(channel);
  if (existing != handlers_.end() && existing->second->running > 0) {
    EndOnWrapperFault("BinaryMessenger::SetMessageHandler",
                      "handler replaced or removed while it runs");
  }
  if (!handler) {
    FlutterDesktopMessengerSetCallback(messenger_.get(), channel.c_str(), nullptr, nullptr);
    if (existing != handlers_.end()) {
      Quarantine(std::move(existing->second));
      handlers_.erase(existing);
    }
    return;
  }
  if (existing != handlers_.end()) {
    // Assigned over, at the address the engine already holds.
    existing->second->handler = std::move(handler);
    return;
  }
  auto stored = std::make_unique<StoredMessageHandler>();
  stored->handler = std::move(handler);
  FlutterDesktopMessengerSetCallback(messenger_.get(), channel.c_str(), &OnMessage, stored.get());
  LiveHandlers().insert(stored.get());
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
