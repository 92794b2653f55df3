#include "engine.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <optional>
#include <utility>

#include "consumed_messages.h"
#include "host_api.h"
#include "paths.h"
#include "plugin_registrar.h"
#include "standin_engine.h"
#include "window_class.h"

namespace {

// Response handles are numbered across the process, as the real engine's are
// distinct objects: a handle of one engine never names an answer another
// engine waits for.
std::atomic<uint64_t> last_response_id_in_process{0};

const wchar_t kParkingWindowClass[] = L"STANDIN_ENGINE_PARKING";
// Private messages posted only to the parking window: one to drain the task queue, one to collect
// answers made on other threads.
const UINT kDrainMessage = WM_APP + 1;
const UINT kResponsesFromOtherThreadsMessage = WM_APP + 2;

// Null data gives an empty copy whatever the size; copying lets the sender reuse its buffer as
// soon as the send returns.
std::vector<uint8_t> CopyBytes(const uint8_t* data, size_t size) {
  if (data == nullptr) {
    return {};
  }
  return std::vector<uint8_t>(data, data + size);
}

// An empty message reaches its receiver as (nullptr, 0), the same form as the reply for a channel
// with no handler.
const uint8_t* DataOrNull(const std::vector<uint8_t>& bytes) {
  return bytes.empty() ? nullptr : bytes.data();
}

// Response handles are numbers dressed as pointers; they are only ever
// looked up, never dereferenced.
template <typename Handle>
Handle* HandleFromId(uint64_t id) {
  return reinterpret_cast<Handle*>(static_cast<uintptr_t>(id));
}

template <typename Handle>
uint64_t IdFromHandle(Handle* handle) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

// GetEnvironmentVariableA returns 0 when the variable is unset, which means no consumed messages;
// when the buffer is too small it returns the size needed, so a value of 1024 characters or more
// is refused rather than cut short.
std::optional<std::vector<UINT>> ReadConsumedMessages() {
  char buffer[1024] = {};
  const DWORD length =
      GetEnvironmentVariableA(STANDIN_CONSUMED_MESSAGES_VARIABLE, buffer, sizeof(buffer));
  if (length == 0) {
    return std::vector<UINT>();
  }
  if (length >= sizeof(buffer)) {
    return std::nullopt;
  }
  return standin::ParseMessageList(std::string(buffer, length));
}

}  // namespace

// Each failure returns null, and the engine itself goes with the unique_ptr; the engine pointer
// rides in lpCreateParams so ParkingWindowProc can store it on WM_NCCREATE.
std::unique_ptr<FlutterDesktopEngine> FlutterDesktopEngine::Create(
    const FlutterDesktopEngineProperties& properties) {
  std::optional<std::vector<UINT>> consumed = ReadConsumedMessages();
  if (!consumed) {
    std::cerr << STANDIN_CONSUMED_MESSAGES_VARIABLE << " is not a list of message numbers"
              << std::endl;
    return nullptr;
  }
  if (!standin::EnsureWindowClass(kParkingWindowClass, &FlutterDesktopEngine::ParkingWindowProc)) {
    return nullptr;
  }
  std::unique_ptr<FlutterDesktopEngine> engine(new FlutterDesktopEngine());
  engine->consumed_messages_ = std::move(*consumed);
  // Windows starts login items in another folder, so the working directory
  // says nothing about where the files are.
  const std::wstring base = standin::ExecutableFolder();
  auto resolve = [&base](const wchar_t* path) {
    return standin::ResolvePath(base, path == nullptr ? L"" : path);
  };
  engine->assets_path_ = resolve(properties.assets_path);
  engine->icu_data_path_ = resolve(properties.icu_data_path);
  engine->aot_library_path_ = resolve(properties.aot_library_path);
  if (properties.dart_entrypoint != nullptr) {
    engine->dart_entrypoint_ = properties.dart_entrypoint;
  }
  if (properties.dart_entrypoint_argv != nullptr) {
    // Without argv the count is ignored; null entries become empty strings so every argument can
    // later be passed as a C string.
    for (int i = 0; i < properties.dart_entrypoint_argc; ++i) {
      const char* argument = properties.dart_entrypoint_argv[i];
      engine->entrypoint_arguments_.emplace_back(argument == nullptr ? "" : argument);
    }
  }

  // A hidden top-level window: it drains the task queue and parents the
  // view until the host adopts it (a child window needs a parent).
  HWND parking = CreateWindowExW(WS_EX_TOOLWINDOW, kParkingWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                 nullptr, nullptr, standin::LibraryInstance(), engine.get());
  if (parking == nullptr) {
    return nullptr;
  }
  engine->parking_window_.reset(parking);
  engine->messenger_ = new FlutterDesktopMessenger(engine.get());
  engine->app_engine_.engine = engine.get();
  // The host API is bound to app_engine_, which points back at this engine for the application's
  // calls.
  engine->host_api_ = standin::MakeHostApi(&engine->app_engine_);
  return engine;
}

FlutterDesktopEngine::~FlutterDesktopEngine() {
  Stop();
  // The view is gone and the stopped engine takes no sends; the plug-ins
  // may still remove their channel handlers.
  if (plugin_registrar_) {
    plugin_registrar_->RunDestructionHandlers();
    plugin_registrar_.reset();
  }
  if (messenger_ != nullptr) {
    // Waits for an answer being sent from another thread; from here on the
    // messenger is unavailable, and it lives on while anyone holds it.
    messenger_->DetachEngine();
    std::exchange(messenger_, nullptr)->Release();
  }
  // A drain or answer message already posted now finds no engine and is ignored by
  // ParkingWindowProc.
  if (parking_window_) {
    SetWindowLongPtrW(parking_window_.get(), GWLP_USERDATA, 0);
  }
}

// Created on first request and kept until destruction.
FlutterDesktopPluginRegistrar* FlutterDesktopEngine::plugin_registrar() {
  if (!plugin_registrar_) {
    plugin_registrar_.reset(new FlutterDesktopPluginRegistrar(this));
  }
  return plugin_registrar_.get();
}

bool FlutterDesktopEngine::Consumes(UINT message) const {
  return std::find(consumed_messages_.begin(), consumed_messages_.end(), message) !=
         consumed_messages_.end();
}

// Refuses a second run and refuses unless the ICU data file and assets folder exist and an AOT
// library is named; each later failure undoes the earlier steps, so nothing stays loaded.
bool FlutterDesktopEngine::Run(int width, int height) {
  if (running_ || !standin::IsExistingFile(icu_data_path_) ||
      !standin::IsExistingFolder(assets_path_) || aot_library_path_.empty()) {
    return false;
  }
  if (!app_library_.Load(aot_library_path_)) {
    return false;
  }
  // Negative sizes are clamped to 0; the view starts as a child of the parking window until the
  // host adopts it.
  view_ = FlutterDesktopView::Create(
      parking_window_.get(), width < 0 ? 0 : width, height < 0 ? 0 : height,
      [this] { ScheduleFrame(); }, own_calls_);
  if (!view_) {
    app_library_.Unload();
    return false;
  }

  // The pointers stay valid because entrypoint_arguments_ is not touched during the entry call;
  // with no arguments the application gets a null argv.
  std::vector<const char*> argv;
  for (const std::string& argument : entrypoint_arguments_) {
    argv.push_back(argument.c_str());
  }
  const int argc = static_cast<int>(argv.size());
  StandinApp app{};
  const int status =
      app_library_.entry()(&host_api_, argc, argc == 0 ? nullptr : argv.data(), &app);
  if (status != 0) {
    // The application may already have queued work or installed handlers.
    DropPendingWork();
    view_.reset();
    app_library_.Unload();
    return false;
  }
  // Until running_ is set, SendToApp refuses and RequestDrain posts nothing, so work the
  // application queued from its entry call waits for the RequestDrain below.
  app_ = app;
  running_ = true;
  ScheduleFrame();
  RequestDrain();
  return true;
}

// The shutdown callback runs only for a running engine; the rest runs on every call, so the
// destructor also cleans up after a failed or never-made Run.
void FlutterDesktopEngine::Stop() {
  if (running_) {
    running_ = false;
    if (app_.shutdown != nullptr) {
      app_.shutdown(app_.user_data);
    }
    app_ = StandinApp{};
  }
  DropPendingWork();
  next_frame_callback_ = nullptr;
  next_frame_user_data_ = nullptr;
  view_.reset();
  app_library_.Unload();
}

// Host handlers stay, since plug-in destruction handlers may still remove theirs after Stop.
void FlutterDesktopEngine::DropPendingWork() {
  tasks_.clear();
  frame_scheduled_ = false;
  app_handlers_.clear();
  host_responses_.clear();
  app_responses_.clear();
}

// Any number of requests before the next drain produce one RenderFrame task.
void FlutterDesktopEngine::ScheduleFrame() {
  if (frame_scheduled_) {
    return;
  }
  frame_scheduled_ = true;
  Enqueue([this] { RenderFrame(); });
}

void FlutterDesktopEngine::SetNextFrameCallback(FlutterDesktopVoidCallback callback,
                                                void* user_data) {
  next_frame_callback_ = callback;
  next_frame_user_data_ = user_data;
}

void FlutterDesktopEngine::RenderFrame() {
  // Cleared first so a paint that asks for another frame queues a fresh task for a later drain.
  frame_scheduled_ = false;
  if (!view_) {
    return;
  }
  view_->RenderFrame([this](HDC dc, int width, int height) {
    if (app_.paint != nullptr) {
      app_.paint(app_.user_data, dc, width, height);
    }
  });
  // Taken before the call, so a callback that registers the next one keeps it for the following
  // frame; with no view the callback stays registered.
  FlutterDesktopVoidCallback callback = std::exchange(next_frame_callback_, nullptr);
  void* user_data = std::exchange(next_frame_user_data_, nullptr);
  if (callback != nullptr) {
    callback(user_data);
  }
}

// Ids start at 1 and rise across all engines; this engine's first and last ids let a bad answer be
// classed, e.g. with ids 5 to 9 issued here, answering 7 twice is "already answered" while 12 is
// "foreign".
uint64_t FlutterDesktopEngine::NextResponseId() {
  last_response_id_ = ++last_response_id_in_process;
  if (first_response_id_ == 0) {
    first_response_id_ = last_response_id_;
  }
  return last_response_id_;
}

// True means only that the message was queued; a channel with no handler still gets a null reply
// later.
bool FlutterDesktopEngine::SendToApp(const char* channel,
                                     const uint8_t* data,
                                     size_t size,
                                     FlutterDesktopBinaryReply reply,
                                     void* user_data) {
  // An engine that is not running has no application to deliver to.
  if (channel == nullptr || !running_) {
    return false;
  }
  Enqueue([this, name = std::string(channel), bytes = CopyBytes(data, size),
           answer = HostReply{reply, user_data}] { DeliverToApp(name, bytes, answer); });
  return true;
}

void FlutterDesktopEngine::DeliverToApp(const std::string& channel,
                                        const Bytes& data,
                                        HostReply reply) {
  const auto handler = app_handlers_.find(channel);
  if (handler == app_handlers_.end()) {
    if (reply.reply != nullptr) {
      // Queued rather than called here, so the reply never runs inside the delivery task.
      Enqueue([reply] { reply.reply(nullptr, 0, reply.user_data); });
    }
    return;
  }
  const uint64_t id = NextResponseId();
  // The id is issued even without a reply; since nothing is stored, RespondToHost with that handle
  // is ignored.
  if (reply.reply != nullptr) {
    app_responses_[id] = reply;
  }
  const AppHandler target = handler->second;
  target.handler(channel.c_str(), DataOrNull(data), data.size(), HandleFromId<StandinResponse>(id),
                 target.user_data);
}

void FlutterDesktopEngine::RespondToHost(StandinResponse* response,
                                         const uint8_t* data,
                                         size_t size) {
  // Unknown or already answered handles are ignored here, unlike answers from the host, which end
  // the process's run through EndOnFault.
  const auto pending = app_responses_.find(IdFromHandle(response));
  if (pending == app_responses_.end()) {
    return;
  }
  const HostReply reply = pending->second;
  // Erased before queuing the reply, so a second answer with the same handle finds nothing.
  app_responses_.erase(pending);
  Enqueue([reply, bytes = CopyBytes(data, size)] {
    reply.reply(DataOrNull(bytes), bytes.size(), reply.user_data);
  });
}

void FlutterDesktopEngine::SetAppHandler(const char* channel,
                                         StandinMessageFn handler,
                                         void* user_data) {
  if (channel == nullptr) {
    return;
  }
  // A null handler unregisters the channel.
  if (handler == nullptr) {
    app_handlers_.erase(channel);
  } else {
    app_handlers_[channel] = AppHandler{handler, user_data};
  }
}

void FlutterDesktopEngine::SendToHost(const char* channel,
                                      const uint8_t* data,
                                      size_t size,
                                      StandinReplyFn reply,
                                      void* user_data) {
  if (channel == nullptr) {
    return;
  }
  // No running check: while stopped the task waits in the queue, since RequestDrain posts nothing.
  Enqueue([this, name = std::string(channel), bytes = CopyBytes(data, size),
           answer = AppReply{reply, user_data}] { DeliverToHost(name, bytes, answer); });
}

void FlutterDesktopEngine::DeliverToHost(const std::string& channel,
                                         const Bytes& data,
                                         AppReply reply) {
  const auto handler = host_handlers_.find(channel);
  if (handler == host_handlers_.end()) {
    if (reply.reply != nullptr) {
      Enqueue([reply] { reply.reply(nullptr, 0, reply.user_data); });
    }
    return;
  }
  // Kept also without a reply: the host answers every message all the same.
  const uint64_t id = NextResponseId();
  host_responses_[id] = reply;
  FlutterDesktopMessage message{};
  message.struct_size = sizeof(message);
  message.channel = channel.c_str();
  message.message = DataOrNull(data);
  message.message_size = data.size();
  message.response_handle = HandleFromId<const FlutterDesktopMessageResponseHandle>(id);
  const HostHandler target = handler->second;
  // The host handler gets the messenger, through which it answers with the response handle.
  target.callback(messenger_, &message, target.user_data);
}

void FlutterDesktopEngine::RespondToApp(const FlutterDesktopMessageResponseHandle* handle,
                                        const uint8_t* data,
                                        size_t size) {
  // On the engine thread the answer is handled at once; elsewhere it must wait, as the maps are
  // not guarded.
  if (GetCurrentThreadId() == thread_id_) {
    RespondOnEngineThread(IdFromHandle(handle), CopyBytes(data, size));
    return;
  }
  // The caller holds the messenger's lock, which guards this list; the
  // engine thread takes the whole list when woken.
  responses_from_other_threads_.push_back({IdFromHandle(handle), CopyBytes(data, size)});
  // A failed post leaves the answer queued for the next wake-up that works.
  (void)PostMessageW(parking_window_.get(), kResponsesFromOtherThreadsMessage, 0, 0);
}

// The list is swapped out under the lock and answered after releasing it; answers arriving
// meanwhile go to the fresh list with their own post.
void FlutterDesktopEngine::TakeResponsesFromOtherThreads() {
  const standin::OwnCallScope own_call(own_calls_);
  std::vector<ResponseFromOtherThread> responses;
  {
    standin::ScopedMessengerLock lock(messenger_, "FlutterDesktopMessengerSendResponse");
    responses.swap(responses_from_other_threads_);
  }
  for (ResponseFromOtherThread& response : responses) {
    RespondOnEngineThread(response.id, std::move(response.data));
  }
}

// Id 0 is never issued, so it always counts as foreign.
void FlutterDesktopEngine::RespondOnEngineThread(uint64_t id, Bytes data) {
  const auto pending = host_responses_.find(id);
  if (pending == host_responses_.end()) {
    // Response handles are gone once answered, as the real engine frees them.
    standin::EndOnFault("FlutterDesktopMessengerSendResponse",
                        id != 0 && id >= first_response_id_ && id <= last_response_id_
                            ? "response handle already answered"
                            : "foreign response handle");
  }
  const AppReply reply = pending->second;
  host_responses_.erase(pending);
  // The entry is dropped even when the sender wanted no reply.
  if (reply.reply == nullptr) {
    return;
  }
  Enqueue([reply, bytes = std::move(data)] {
    reply.reply(DataOrNull(bytes), bytes.size(), reply.user_data);
  });
}

void FlutterDesktopEngine::SetHostHandler(const char* channel,
                                          FlutterDesktopMessageCallback callback,
                                          void* user_data) {
  if (channel == nullptr) {
    return;
  }
  if (callback == nullptr) {
    host_handlers_.erase(channel);
  } else {
    host_handlers_[channel] = HostHandler{callback, user_data};
  }
}

void FlutterDesktopEngine::Enqueue(Task task) {
  tasks_.push_back(std::move(task));
  RequestDrain();
}

// At most one drain message is outstanding, tracked by drain_posted_.
void FlutterDesktopEngine::RequestDrain() {
  if (!running_ || drain_posted_ || tasks_.empty()) {
    return;
  }
  // A failed post (the thread's queue is full) leaves the flag clear, so the
  // next enqueue tries again.
  drain_posted_ = PostMessageW(parking_window_.get(), kDrainMessage, 0, 0) != FALSE;
}

void FlutterDesktopEngine::DrainTasks() {
  // Cleared first so tasks that enqueue more work post the next drain themselves.
  drain_posted_ = false;
  {
    const standin::OwnCallScope own_call(own_calls_);
    // Only what is queued now: work queued by these tasks waits for the next
    // drain, so an endless exchange of messages cannot starve the message
    // loop.
    for (size_t count = tasks_.size(); count > 0 && running_ && !tasks_.empty(); --count) {
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
  }
  RequestDrain();
}

LRESULT CALLBACK FlutterDesktopEngine::ParkingWindowProc(HWND window,
                                                         UINT message,
                                                         WPARAM wparam,
                                                         LPARAM lparam) {
  // WM_NCCREATE comes before any posted message and carries the engine pointer given to
  // CreateWindowExW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == kDrainMessage || message == kResponsesFromOtherThreadsMessage) {
    auto* engine =
        reinterpret_cast<FlutterDesktopEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (engine != nullptr && message == kDrainMessage) {
      engine->DrainTasks();
    } else if (engine != nullptr) {
      engine->TakeResponsesFromOtherThreads();
    }
    // Both private messages are answered here; every other message goes to DefWindowProcW.
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}
