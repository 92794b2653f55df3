#include "probe_socket.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

namespace probe {

namespace {

// How long a send may wait for the driver to make room before the
// connection counts as dead; the UI thread is blocked meanwhile.
constexpr long kSendStallSeconds = 30;
constexpr int kReceiveChunk = 64 * 1024;

}  // namespace

WinsockSession::WinsockSession() {
  WSADATA data{};
  started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockSession::~WinsockSession() {
  if (started_) {
    ::WSACleanup();
  }
}

void UniqueSocket::reset(SOCKET value) {
  const SOCKET old = std::exchange(value_, value);
  if (old != INVALID_SOCKET) {
    // Nothing useful can follow a failed close of a connection being dropped.
    (void)::closesocket(old);
  }
}

UniqueSocket ConnectToLoopback(uint16_t port) {
  UniqueSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!socket) {
    return {};
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(port);
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return {};
  }
  // Every message is one short line awaited by the driver: no coalescing.
  const BOOL no_delay = TRUE;
  (void)::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY,
                     reinterpret_cast<const char*>(&no_delay), sizeof(no_delay));
  return socket;
}

bool SendAll(SOCKET socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
    const int sent = ::send(socket, bytes.data(), chunk, 0);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    // WSAAsyncSelect has made the socket non-blocking: wait for room here.
    if (sent == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(socket, &writable);
      timeval limit{kSendStallSeconds, 0};
      if (::select(0, nullptr, &writable, nullptr, &limit) == 1) {
        continue;
      }
    }
    return false;
  }
  return true;
}

ReceiveStatus ReceiveSome(SOCKET socket, std::string& bytes) {
  const size_t old_size = bytes.size();
  bytes.resize(old_size + kReceiveChunk);
  const int received = ::recv(socket, &bytes[old_size], kReceiveChunk, 0);
  bytes.resize(old_size + static_cast<size_t>(std::max(received, 0)));
  if (received > 0) {
    return ReceiveStatus::kData;
  }
  if (received == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
    return ReceiveStatus::kNothingYet;
  }
  return ReceiveStatus::kClosed;
}

}  // namespace probe
