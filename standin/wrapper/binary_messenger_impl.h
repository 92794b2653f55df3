#ifndef STANDIN_WRAPPER_BINARY_MESSENGER_IMPL_H_
#define STANDIN_WRAPPER_BINARY_MESSENGER_IMPL_H_

#include <map>
#include <memory>
#include <string>

#include "flutter/binary_messenger.h"
#include "flutter_windows.h"

namespace flutter {

// One counted reference to the engine's messenger: the messenger object
// stays valid while it lives, even after the engine has gone.
class MessengerReference {
 public:
  explicit MessengerReference(FlutterDesktopMessengerRef messenger)
      : messenger_(FlutterDesktopMessengerAddRef(messenger)) {}
  ~MessengerReference() { FlutterDesktopMessengerRelease(messenger_); }

  MessengerReference(const MessengerReference&) = delete;
  MessengerReference& operator=(const MessengerReference&) = delete;

  FlutterDesktopMessengerRef get() const { return messenger_; }

 private:
  FlutterDesktopMessengerRef messenger_;
};

// A channel's handler where the engine finds it: its address is the channel's
// user data. It is called in place, never copied, so it may not be replaced or
// removed while it runs.
struct StoredMessageHandler {
  BinaryMessageHandler handler;
  int running = 0;
};

// The BinaryMessenger over the engine's flat messenger functions. It holds a
// reference to the messenger for as long as it lives. Going, it leaves the
// engine's callbacks as they are: a handler still set then points into freed
// memory, and a message delivered to it ends the process.
class BinaryMessengerImpl : public BinaryMessenger {
 public:
  explicit BinaryMessengerImpl(FlutterDesktopMessengerRef messenger);
  ~BinaryMessengerImpl() override;

  BinaryMessengerImpl(const BinaryMessengerImpl&) = delete;
  BinaryMessengerImpl& operator=(const BinaryMessengerImpl&) = delete;

  // Both need the engine: they may not be called after it has gone.
  void Send(const std::string& channel,
            const uint8_t* message,
            size_t message_size,
            BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

 private:
  MessengerReference messenger_;
  // Each handler lives at a fixed address that the engine holds as the
  // channel's user data.
  std::map<std::string, std::unique_ptr<StoredMessageHandler>> handlers_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_BINARY_MESSENGER_IMPL_H_
