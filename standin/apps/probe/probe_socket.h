// The probe's TCP connection to the driver.
#ifndef STANDIN_APPS_PROBE_PROBE_SOCKET_H_
#define STANDIN_APPS_PROBE_PROBE_SOCKET_H_

#include <winsock2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace probe {

// Balances WSAStartup for as long as the probe lives.
class WinsockSession {
 public:
  WinsockSession();
  ~WinsockSession();
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;

  bool started() const { return started_; }

 private:
  bool started_ = false;
};

class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SOCKET value) : value_(value) {}
  UniqueSocket(UniqueSocket&& other) noexcept : value_(other.release()) {}
  UniqueSocket& operator=(UniqueSocket&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;
  ~UniqueSocket() { reset(); }

  SOCKET get() const { return value_; }
  explicit operator bool() const { return value_ != INVALID_SOCKET; }
  SOCKET release() { return std::exchange(value_, INVALID_SOCKET); }
  void reset(SOCKET value = INVALID_SOCKET);

 private:
  SOCKET value_ = INVALID_SOCKET;
};

// A blocking connect to 127.0.0.1:port; an empty socket on failure.
UniqueSocket ConnectToLoopback(uint16_t port);

// Sends every byte or reports failure (the peer is gone or stopped reading).
bool SendAll(SOCKET socket, std::string_view bytes);

enum class ReceiveStatus { kData, kNothingYet, kClosed };

// Appends what one recv returns to `bytes`.
ReceiveStatus ReceiveSome(SOCKET socket, std::string& bytes);

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_SOCKET_H_
