// The probe application: paints a plain frame and, when connected, lets a
// driver on a loopback socket call the host and watch its events.
#ifndef STANDIN_APPS_PROBE_PROBE_H_
#define STANDIN_APPS_PROBE_PROBE_H_

#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "probe_line_buffer.h"
#include "probe_menu_chooser.h"
#include "probe_message_window.h"
#include "probe_protocol.h"
#include "probe_socket.h"
#include "standin_app.h"

namespace probe {

class Probe final : public SocketEventSink, public std::enable_shared_from_this<Probe> {
 public:
  explicit Probe(const StandinHostApi* host);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // Connects to the driver, says hello and starts answering; false when any
  // step fails.
  bool Connect(uint16_t port, int argc, const char* const* argv);

  // Runs the thread's messages, answering the driver, until it sends
  // `release` or the connection ends: the application's start, and with it
  // the engine's, waits meanwhile.
  void HoldUntilReleased();

  void Paint(HDC dc, int width, int height);
  // The engine is going away: no host call from now on.
  void Shutdown();

  void OnSocketEvent(SOCKET socket, int event, int error) override;

 private:
  static void OnReply(const uint8_t* data, size_t size, void* user_data);
  // The engine's delivery of the empty answer that `modal` waits for.
  static void OnModalDelivery(const uint8_t* data, size_t size, void* user_data);
  static void OnHostMessage(const char* channel,
                            const uint8_t* data,
                            size_t size,
                            StandinResponse* response,
                            void* user_data);

  // Reads what is there into the line buffer; true when the driver has
  // finished sending or the connection broke.
  bool Receive(bool until_drained);
  void AnswerPendingLines();
  void Answer(const Line& line);
  // The answer line, or nothing when the answer comes later as a reply.
  std::optional<std::string> Execute(const Command& command);
  void SendOnChannel(const Command& command);
  HWND TopLevel() const;
  void Write(std::string_view line);
  void CloseConnection();

  // Null once the engine has shut the probe down.
  const StandinHostApi* host_;
  uint64_t frames_painted_ = 0;
  std::optional<WinsockSession> winsock_;
  UniqueSocket socket_;
  MessageWindow window_;
  LineBuffer lines_;
  MenuChooser chooser_;
  // How many socket notifications are being handled, nested in the modal
  // loops or sent messages of the commands they run.
  int answering_depth_ = 0;
  bool released_ = false;
  // Set by `modal` until its loop runs: the lines that follow it are answered
  // inside the loop.
  bool lines_held_ = false;
  // Set by `end-modal`: the modal loop ends after the turn that answered it.
  bool modal_end_requested_ = false;
  // Armed by `crash ID throw`: the next event from the host makes the handler throw.
  bool throw_on_next_event_ = false;
};

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_H_
