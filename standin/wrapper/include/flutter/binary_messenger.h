#ifndef STANDIN_WRAPPER_FLUTTER_BINARY_MESSENGER_H_
#define STANDIN_WRAPPER_FLUTTER_BINARY_MESSENGER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace flutter {

// Answers one binary message. An empty reply (null, 0) means "not handled".
using BinaryReply = std::function<void(const uint8_t* reply, size_t reply_size)>;

// Handles one binary message arriving on a channel; `reply` must be called
// exactly once.
using BinaryMessageHandler =
    std::function<void(const uint8_t* message, size_t message_size, BinaryReply reply)>;

// Sends and receives binary messages on named channels.
class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;

  // Sends a message. With a null `reply` nothing is expected back.
  virtual void Send(const std::string& channel,
                    const uint8_t* message,
                    size_t message_size,
                    BinaryReply reply = nullptr) const = 0;

  // Installs, or with a null handler removes, the channel's handler.
  virtual void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_BINARY_MESSENGER_H_
