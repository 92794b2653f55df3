#include "probe.h"

#include <vector>

#include "probe_crash.h"
#include "probe_paint.h"
#include "probe_window_queries.h"

namespace probe {

namespace {

struct PendingReply {
  std::weak_ptr<Probe> probe;
  uint64_t id;
};

struct PendingModal {
  std::weak_ptr<Probe> probe;
  uint64_t id;
  uint32_t milliseconds;
};

// A plugin's dialog, as far as the thread sees it: the thread's messages run
// here for `milliseconds`, whatever they do. The quit message is put back for
// the loop outside.
// Runs until `milliseconds` have passed or `ended()` says so, which the
// loop asks after each turn.
template <typename Ended>
void RunNestedLoop(uint32_t milliseconds, Ended ended) {
  const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline || ended()) {
      return;
    }
    (void)::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

}  // namespace

Probe::Probe(const StandinHostApi* host) : host_(host) {}

Probe::~Probe() {
  CloseConnection();
}

bool Probe::Connect(uint16_t port, int argc, const char* const* argv) {
  winsock_.emplace();
  if (!winsock_->started()) {
    return false;
  }
  socket_ = ConnectToLoopback(port);
  if (!socket_) {
    return false;
  }
  std::vector<std::string_view> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.emplace_back(argv[i] == nullptr ? "" : argv[i]);
  }
  if (!SendAll(socket_.get(), FormatHello(arguments))) {
    return false;
  }
  if (!window_.Create(this) || !window_.Watch(socket_.get())) {
    return false;
  }
  host_->set_message_handler(host_->engine, kDesktopChannel, &Probe::OnHostMessage, this);
  return true;
}

void Probe::HoldUntilReleased() {
  MSG message;
  while (!released_ && socket_) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) {
        // Put back for the host's own loop.
        ::PostQuitMessage(static_cast<int>(message.wParam));
      }
      return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

void Probe::Paint(HDC dc, int width, int height) {
  ++frames_painted_;
  PaintProbeFrame(dc, width, height, static_cast<bool>(socket_));
}

void Probe::Shutdown() {
  host_ = nullptr;
  // When a command ended the engine, the outermost handler closes the
  // connection after that command's answer is written.
  if (answering_depth_ == 0) {
    CloseConnection();
  }
}

void Probe::OnSocketEvent(SOCKET socket, int event, int /*error*/) {
  // Notifications for a socket already closed may still be queued.
  if (!socket_ || socket != socket_.get()) {
    return;
  }
  // A command may end the engine, and the engine this probe, before the
  // command returns.
  const auto self = shared_from_this();
  ++answering_depth_;
  const bool ended = Receive(/*until_drained=*/event == FD_CLOSE) || event == FD_CLOSE;
  // Lines that came before the end are still answered: the driver may only
  // have closed its sending side.
  AnswerPendingLines();
  --answering_depth_;
  if (ended) {
    socket_.reset();
  }
  if (answering_depth_ == 0 && host_ == nullptr) {
    CloseConnection();
  }
}

bool Probe::Receive(bool until_drained) {
  std::string bytes;
  ReceiveStatus status;
  do {
    status = ReceiveSome(socket_.get(), bytes);
  } while (until_drained && status == ReceiveStatus::kData);
  lines_.Append(bytes);
  return status == ReceiveStatus::kClosed;
}

void Probe::AnswerPendingLines() {
  while (socket_ && host_ != nullptr && !lines_held_) {
    const auto line = lines_.Next();
    if (!line) {
      return;
    }
    Answer(*line);
  }
}

void Probe::Answer(const Line& line) {
  if (line.too_long) {
    Write(FormatError(ReadId(line.text, /*truncated=*/true)));
    return;
  }
  const ParsedLine parsed = ParseLine(line.text);
  if (!parsed.command) {
    Write(FormatError(parsed.id));
    return;
  }
  if (const auto answer = Execute(*parsed.command)) {
    Write(*answer);
  }
}

std::optional<std::string> Probe::Execute(const Command& command) {
  const uint64_t id = command.id;
  switch (command.verb) {
    case Verb::kCall:
    case Verb::kRaw:
      SendOnChannel(command);
      return std::nullopt;
    case Verb::kFonts:
      return FormatOk(id, std::to_string(host_->font_reload_count(host_->engine)));
    case Verb::kFrames:
      return FormatOk(id, std::to_string(frames_painted_));
    case Verb::kPing:
      return FormatOk(id);
    case Verb::kRelease:
      released_ = true;
      return FormatOk(id);
    case Verb::kEndModal:
      // Answered inside the loop, which then ends after its turn.
      modal_end_requested_ = true;
      return FormatOk(id);
    case Verb::kMenu:
      return chooser_.Arm(command.menu_path) ? FormatOk(id) : FormatError(id);
    case Verb::kModal: {
      // Nobody on the host's side handles the channel, so the engine answers
      // it empty itself: the loop runs inside that delivery, with the
      // engine's frames under it, as under a plugin's method handler.
      auto pending =
          std::make_unique<PendingModal>(PendingModal{weak_from_this(), id, command.milliseconds});
      lines_held_ = true;
      modal_end_requested_ = false;
      host_->send(host_->engine, kModalChannel, nullptr, 0, &Probe::OnModalDelivery,
                  pending.release());
      return std::nullopt;
    }
    case Verb::kCrash:
      if (command.crash != CrashKind::kThrow) {
        CrashNow(command.crash);
      }
      throw_on_next_event_ = true;
      return FormatOk(id);
    default:
      break;
  }
  const HWND top = TopLevel();
  if (top == nullptr) {
    return FormatError(id);
  }
  switch (command.verb) {
    case Verb::kPost: {
      const BOOL posted = ::PostMessageW(top, command.message, static_cast<WPARAM>(command.wparam),
                                         static_cast<LPARAM>(command.lparam));
      return FormatOk(id, posted ? "1" : "0");
    }
    case Verb::kSend: {
      const LRESULT result =
          ::SendMessageW(top, command.message, static_cast<WPARAM>(command.wparam),
                         static_cast<LPARAM>(command.lparam));
      return FormatOk(id, std::to_string(static_cast<int64_t>(result)));
    }
    case Verb::kSetting: {
      const LRESULT result = SendSettingChange(top, command.null_text ? nullptr : &command.data);
      return FormatOk(id, std::to_string(static_cast<int64_t>(result)));
    }
    case Verb::kState:
      return FormatOk(id, FormatState(ReadWindowState(top)));
    case Verb::kMinMax: {
      const POINT size = QueryMinTrackSize(top);
      return FormatOk(id, std::to_string(size.x) + ' ' + std::to_string(size.y));
    }
    case Verb::kHwnd:
      return FormatOk(id, std::to_string(reinterpret_cast<uintptr_t>(top)));
    default:
      return FormatError(id);
  }
}

void Probe::SendOnChannel(const Command& command) {
  auto pending = std::make_unique<PendingReply>(PendingReply{weak_from_this(), command.id});
  host_->send(host_->engine, command.channel.c_str(),
              command.data.empty() ? nullptr : command.data.data(), command.data.size(),
              &Probe::OnReply, pending.release());
}

void Probe::OnReply(const uint8_t* data, size_t size, void* user_data) {
  const std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(user_data));
  if (const auto probe = pending->probe.lock()) {
    probe->Write(FormatReply(pending->id, data, size));
  }
}

void Probe::OnModalDelivery(const uint8_t* /*data*/, size_t /*size*/, void* user_data) {
  const std::unique_ptr<PendingModal> pending(static_cast<PendingModal*>(user_data));
  if (const auto probe = pending->probe.lock()) {
    // What the driver sent after `modal` runs from here on, inside the loop.
    probe->lines_held_ = false;
    probe->AnswerPendingLines();
  }
  RunNestedLoop(pending->milliseconds, [&pending] {
    const auto probe = pending->probe.lock();
    return probe != nullptr && probe->modal_end_requested_;
  });
  if (const auto probe = pending->probe.lock()) {
    probe->Write(FormatOk(pending->id));
  }
}

void Probe::OnHostMessage(const char* /*channel*/,
                          const uint8_t* data,
                          size_t size,
                          StandinResponse* response,
                          void* user_data) {
  auto* probe = static_cast<Probe*>(user_data);
  probe->Write(FormatEvent(data, size));
  if (probe->throw_on_next_event_) {
    ThrowOutOfHandler();
  }
  if (probe->host_ != nullptr) {
    probe->host_->respond(probe->host_->engine, response, nullptr, 0);
  }
}

HWND Probe::TopLevel() const {
  return TopLevelOf(host_->view_window(host_->engine));
}

void Probe::Write(std::string_view line) {
  if (socket_ && !SendAll(socket_.get(), line)) {
    // The driver is gone: the probe goes quiet and the host runs on.
    socket_.reset();
  }
}

void Probe::CloseConnection() {
  socket_.reset();
  window_.Destroy();
}

}  // namespace probe
