// The probe's message-only window, which receives the socket notifications
// so that reading never blocks the UI thread.
#ifndef STANDIN_APPS_PROBE_PROBE_MESSAGE_WINDOW_H_
#define STANDIN_APPS_PROBE_PROBE_MESSAGE_WINDOW_H_

#include <windows.h>
#include <winsock2.h>

namespace probe {

class SocketEventSink {
 public:
  // `event` is FD_READ or FD_CLOSE, `error` the WSA error that came with it.
  virtual void OnSocketEvent(SOCKET socket, int event, int error) = 0;

 protected:
  ~SocketEventSink() = default;
};

class MessageWindow {
 public:
  MessageWindow() = default;
  ~MessageWindow() { Destroy(); }
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // `sink` must outlive the window.
  bool Create(SocketEventSink* sink);
  // Reports FD_READ and FD_CLOSE of `socket` to the sink and makes the
  // socket non-blocking.
  bool Watch(SOCKET socket);
  void Destroy();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
};

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_MESSAGE_WINDOW_H_
