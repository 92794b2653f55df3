#ifndef STANDIN_WRAPPER_BINARY_MESSENGER_IMPL_H_
#define STANDIN_WRAPPER_BINARY_MESSENGER_IMPL_H_

#include <map>
#include <memory>
#include <string>

#include "flutter/binary_messenger.h"
#include "flutter_windows.h"

namespace flutter {

// The BinaryMessenger over the engine's flat messenger functions.
class BinaryMessengerImpl : public BinaryMessenger {
 public:
  explicit BinaryMessengerImpl(FlutterDesktopMessengerRef messenger);
  ~BinaryMessengerImpl() override;

  BinaryMessengerImpl(const BinaryMessengerImpl&) = delete;
  BinaryMessengerImpl& operator=(const BinaryMessengerImpl&) = delete;

  void Send(const std::string& channel,
            const uint8_t* message,
            size_t message_size,
            BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

 private:
  FlutterDesktopMessengerRef messenger_;
  // Each handler lives at a fixed address that the engine holds as the
  // channel's user data.
  std::map<std::string, std::unique_ptr<BinaryMessageHandler>> handlers_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_BINARY_MESSENGER_IMPL_H_
