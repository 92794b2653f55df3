/*
 * Drives the demo over one channel. Each outgoing method call is encoded, logged and sent with a
 * heap-allocated PendingReply, which OnReply takes back and frees. Events arriving through
 * OnHostMessage are released at once, recorded and acted on in HandleEvent. Tray menu commands go
 * through RunCommand, which changes page_.state and resends the tray settings. The page keeps
 * short lists of recent events and reply summaries, and each reply or event asks the host for a
 * frame; once Shutdown nulls host_, Call and Redraw do nothing.
 */
#include "demo.h"

#include <vector>

#include "demo_painter.h"
#include "demo_system.h"

namespace demo {

namespace {

constexpr char kChannel[] = "app/desktop";
// Remember keeps at most this many entries per list, dropping the oldest.
constexpr size_t kRememberedLines = 8;
constexpr char kProductName[] = "Tovarin";

// How a reply reads on the page: plainer than the log.
std::string PageSummary(const Reply& reply) {
  // A success with a string value shows the bare text without quotes; a null value shows as ok,
  // and any other value shows in its described form.
  if (reply.kind == Reply::Kind::kSuccess) {
    if (const std::string* text = reply.value.AsString()) {
      return *text;
    }
    return reply.value.IsNull() ? "ok" : Describe(reply.value);
  }
  // Errors show only their code; not-implemented and undecodable replies fall back to the log
  // description.
  if (reply.kind == Reply::Kind::kError) {
    return "error " + reply.code;
  }
  return Describe(reply);
}

}  // namespace

// Lives from Call until OnReply. The weak pointer lets a reply that arrives after the demo is gone
// be dropped without touching it.
struct Demo::PendingReply {
  std::weak_ptr<Demo> demo;
  std::string method;
  ReplyHandler then;
};

Demo::Demo(const StandinHostApi* host, bool quit_on_close)
    : host_(host), quit_on_close_(quit_on_close), icon_path_(ToUtf8(AssetPath(L"tray.ico"))) {}

void Demo::Start() {
  // OnHostMessage gets `this` back as user data and casts it to Demo.
  host_->set_message_handler(host_->engine, kChannel, &Demo::OnHostMessage, this);
  UpdateTray();
  Redraw();
}

void Demo::Paint(HDC dc, int width, int height) {
  PaintPage(dc, width, height, page_);
}

void Demo::Shutdown() {
  host_ = nullptr;
}

void Demo::NotifyConnection() {
  // Wine's balloon comes out a few pixels narrower than its widest line and cuts that line's end
  // (bold titles by more): the body is the widest line here, and two no-break spaces, which no
  // measuring drops, take the cut.
  constexpr char kCutMargin[] = "\u00a0\u00a0";
  Notify(kProductName,
         (page_.state.connected ? std::string("Connected to ") + kServers[page_.state.server]
                                : std::string("Disconnected")) +
             kCutMargin);
}

void Demo::RunCommand(int32_t command) {
  // Server choices are checked before the switch because they map to a server index rather than to
  // fixed cases. Switching server announces itself only while connected.
  if (const std::optional<size_t> server = ServerOfCommand(command)) {
    page_.state.server = *server;
    UpdateTray();
    if (page_.state.connected) {
      NotifyConnection();
    }
    return;
  }
  switch (command) {
    case kConnect:
    case kDisconnect:
      // Both commands share one branch: connected becomes true only for kConnect.
      page_.state.connected = command == kConnect;
      UpdateTray();
      NotifyConnection();
      break;
    case kStartAtLogin:
      // Toggles the remembered setting; SetAutostart updates the tray and tells the host.
      SetAutostart(!page_.state.start_at_login);
      break;
    case kOpenWebsite:
      Call("openUrl", Value(kWebsite));
      break;
    case kChooseProgram:
      Call("pickProgram",
           Value(Map{{"title", "Choose a program that bypasses the VPN"}, {"label", "Programs"}}),
           [this](const Reply& reply) {
             if (const std::string* path = reply.value.AsString()) {
               page_.program = *path;
             }
           });
      break;
    case kShowWindow:
      Call("show", Value());
      break;
    case kQuit:
      Call("quit", Value());
      break;
    default:
      Log("no such command " + std::to_string(command));
      break;
  }
}

void Demo::Call(const std::string& method, const Value& arguments, ReplyHandler then) {
  // After Shutdown no call goes out and `then` never runs.
  if (host_ == nullptr) {
    return;
  }
  Log("call " + method + " " + Describe(arguments));
  const std::vector<uint8_t> message = EncodeMethodCall(method, arguments);
  // weak_from_this is empty unless the Demo is owned by a shared_ptr, and then every reply would
  // be dropped. Ownership of the record passes through the host as user data, so it is released
  // here and OnReply takes it back.
  auto pending =
      std::make_unique<PendingReply>(PendingReply{weak_from_this(), method, std::move(then)});
  // pending_calls() reports this count; OnReply lowers it when the demo is still alive.
  ++pending_;
  host_->send(host_->engine, kChannel, message.data(), message.size(), &Demo::OnReply,
              pending.release());
}

void Demo::OnReply(const uint8_t* data, size_t size, void* user_data) {
  // Taking ownership first frees the record on every path, including the early return.
  const std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(user_data));
  const std::shared_ptr<Demo> demo = pending->demo.lock();
  if (!demo) {
    return;
  }
  --demo->pending_;
  // The reply is logged in full, but the page gets the shorter PageSummary form, newest first.
  const Reply reply = DecodeReply(std::vector<uint8_t>(data, data + size));
  const std::string description = Describe(reply);
  Log("reply " + pending->method + " " + description);
  demo->Remember(demo->page_.replies, pending->method + ": " + PageSummary(reply));
  // The caller's handler runs before the redraw, so changes it makes to page_ appear in the same
  // frame.
  if (pending->then) {
    pending->then(reply);
  }
  demo->Redraw();
}

void Demo::OnHostMessage(const char* /*channel*/,
                         const uint8_t* data,
                         size_t size,
                         StandinResponse* response,
                         void* user_data) {
  auto* demo = static_cast<Demo*>(user_data);
  // Events want no answer; the response is only released.
  demo->host_->respond(demo->host_->engine, response, nullptr, 0);
  // A message that is not a string name followed by exactly one value is logged and ignored.
  const std::optional<MethodCall> event = DecodeMethodCall(std::vector<uint8_t>(data, data + size));
  if (!event) {
    Log("event undecodable");
    return;
  }
  demo->HandleEvent(*event);
}

void Demo::HandleEvent(const MethodCall& event) {
  std::string entry = event.method;
  if (!event.arguments.IsNull()) {
    entry += " " + Describe(event.arguments);
  }
  Log("event " + entry);
  Remember(page_.events, entry);
  // closeRequested quits or hides depending on quit_on_close_. trayMenu carries the command id as
  // an int32, and any other payload is ignored.
  if (event.method == "closeRequested" && quit_on_close_) {
    Call("quit", Value());
  } else if (event.method == "closeRequested") {
    Call("hide", Value());
    Notify("Tovarin is still running",
           "The client keeps running in the tray. Choose Quit in its menu to end it.");
  } else if (event.method == "trayClicked") {
    Call("show", Value());
  } else if (event.method == "trayMenu") {
    if (const int32_t* command = event.arguments.AsInt32()) {
      RunCommand(*command);
    }
  }
  Redraw();
  // The observer sees each event after the demo's own calls for it have been issued, though not
  // yet answered.
  if (event_observer_) {
    event_observer_(event);
  }
}

void Demo::UpdateTray() {
  // Resends the whole tray from page_.state, so a state change shows in the tray only after this
  // call.
  Call("setTray", TraySettings(page_.state, icon_path_));
}

void Demo::Notify(const std::string& title, const std::string& body) {
  Call("notify", Value(Map{{"title", title}, {"body", body}}));
}

void Demo::SetAutostart(bool enabled) {
  // The state is set before the host answers, so the tray shows the new value whatever the reply.
  page_.state.start_at_login = enabled;
  UpdateTray();
  Call("setAutostart",
       Value(Map{{"enabled", enabled}, {"command", ToUtf8(AutostartCommand(ExecutablePath()))}}),
       [this](const Reply&) {
         // The host never reads the value back; the demo looks, to show it.
         const std::optional<std::wstring> value = ReadRunValue();
         // An absent value shows on the page as an empty string but is logged as absent.
         page_.run_value = value ? ToUtf8(*value) : std::string();
         Log("run value " + (value ? Describe(Value(page_.run_value)) : std::string("absent")));
       });
}

void Demo::Remember(std::deque<std::string>& list, std::string entry) {
  // With the limit of 8, a ninth entry goes to the front and the oldest entry is popped from the
  // back.
  list.push_front(std::move(entry));
  if (list.size() > kRememberedLines) {
    list.pop_back();
  }
}

void Demo::Redraw() {
  if (host_ != nullptr) {
    // Only asks for a frame; painting happens later through Paint.
    host_->schedule_frame(host_->engine);
  }
}

HWND Demo::TopLevel() const {
  if (host_ == nullptr) {
    return nullptr;
  }
  // GA_ROOT climbs from the view child to its top-level window; a missing view gives null.
  const HWND view = host_->view_window(host_->engine);
  return view == nullptr ? nullptr : ::GetAncestor(view, GA_ROOT);
}

}  // namespace demo
