// The engine behind the flat C interface: the application's files, the one
// task queue that carries messages, replies and frames, and the running
// application with its view.
#ifndef STANDIN_ENGINE_ENGINE_H_
#define STANDIN_ENGINE_ENGINE_H_

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_library.h"
#include "flutter_windows.h"
#include "handles.h"
#include "messenger.h"
#include "own_calls.h"
#include "standin_app.h"
#include "unique_handles.h"
#include "view.h"

struct StandinEngine {
  FlutterDesktopEngine* engine = nullptr;
};

struct FlutterDesktopEngine : standin::HandleObject<standin::HandleKind::kEngine> {
 public:
  // Null, with a line on standard error, when the consumed-messages variable
  // is malformed or the engine's window cannot be made.
  static std::unique_ptr<FlutterDesktopEngine> Create(
      const FlutterDesktopEngineProperties& properties);
  ~FlutterDesktopEngine();

  FlutterDesktopEngine(const FlutterDesktopEngine&) = delete;
  FlutterDesktopEngine& operator=(const FlutterDesktopEngine&) = delete;

  // Loads and starts the application with a view of width x height. On
  // failure nothing of the attempt is left behind.
  bool Run(int width, int height);
  bool owned_by_controller() const { return owned_by_controller_; }
  void set_owned_by_controller() { owned_by_controller_ = true; }
  // Whether the top-level window handling reports `message` handled.
  bool Consumes(UINT message) const;
  // Shuts the application down and drops everything still queued for it.
  void Stop();

  FlutterDesktopMessengerRef messenger() { return messenger_; }
  // Made on first use; it lives as long as the engine.
  FlutterDesktopPluginRegistrar* plugin_registrar();
  FlutterDesktopView* view() { return view_.get(); }

  void ScheduleFrame();
  void SetNextFrameCallback(FlutterDesktopVoidCallback callback, void* user_data);
  void ReloadSystemFonts() { ++font_reload_count_; }

  // Host side of the messenger.
  bool SendToApp(const char* channel,
                 const uint8_t* data,
                 size_t size,
                 FlutterDesktopBinaryReply reply,
                 void* user_data);
  // From any thread, under the messenger's lock.
  void RespondToApp(const FlutterDesktopMessageResponseHandle* handle,
                    const uint8_t* data,
                    size_t size);
  void SetHostHandler(const char* channel, FlutterDesktopMessageCallback callback, void* user_data);

  // Application side, reached through the StandinHostApi table.
  void SendToHost(const char* channel,
                  const uint8_t* data,
                  size_t size,
                  StandinReplyFn reply,
                  void* user_data);
  void RespondToHost(StandinResponse* response, const uint8_t* data, size_t size);
  void SetAppHandler(const char* channel, StandinMessageFn handler, void* user_data);
  HWND view_window() const { return view_ ? view_->window() : nullptr; }
  // True while the engine runs its queued work, takes answers from other
  // threads, offers a top-level window message to the plug-ins' delegates or
  // runs its view's window procedure: every call it makes into the host and
  // the application happens then, and destroying it now would destroy it
  // under its own frames.
  bool InsideOwnCall() const { return own_calls_.Inside(); }
  standin::OwnCalls& own_calls() { return own_calls_; }
  uint32_t font_reload_count() const { return font_reload_count_; }

 private:
  using Bytes = std::vector<uint8_t>;
  using Task = std::function<void()>;

  struct HostHandler {
    FlutterDesktopMessageCallback callback;
    void* user_data;
  };
  struct AppHandler {
    StandinMessageFn handler;
    void* user_data;
  };
  struct HostReply {
    FlutterDesktopBinaryReply reply;
    void* user_data;
  };
  struct AppReply {
    StandinReplyFn reply;
    void* user_data;
  };
  struct ResponseFromOtherThread {
    uint64_t id;
    Bytes data;
  };

  FlutterDesktopEngine() = default;

  static LRESULT CALLBACK ParkingWindowProc(HWND window,
                                            UINT message,
                                            WPARAM wparam,
                                            LPARAM lparam);
  void Enqueue(Task task);
  void RequestDrain();
  void DrainTasks();
  void DeliverToApp(const std::string& channel, const Bytes& data, HostReply reply);
  void RespondOnEngineThread(uint64_t id, Bytes data);
  // The next response number of the process, recorded as this engine's.
  uint64_t NextResponseId();
  void TakeResponsesFromOtherThreads();
  void DeliverToHost(const std::string& channel, const Bytes& data, AppReply reply);
  void RenderFrame();
  void DropPendingWork();

  std::wstring assets_path_;
  std::wstring icu_data_path_;
  std::wstring aot_library_path_;
  std::string dart_entrypoint_;
  std::vector<std::string> entrypoint_arguments_;

  DWORD thread_id_ = GetCurrentThreadId();
  std::vector<UINT> consumed_messages_;
  bool owned_by_controller_ = false;
  FlutterDesktopMessenger* messenger_ = nullptr;
  // Guarded by the messenger's lock.
  std::vector<ResponseFromOtherThread> responses_from_other_threads_;
  StandinEngine app_engine_;
  StandinHostApi host_api_{};
  // Declared before the view, which counts its window procedure here.
  standin::OwnCalls own_calls_;

  standin::UniqueWindow parking_window_;
  std::unique_ptr<FlutterDesktopView> view_;
  std::unique_ptr<FlutterDesktopPluginRegistrar> plugin_registrar_;
  standin::AppLibrary app_library_;
  StandinApp app_{};
  bool running_ = false;

  std::deque<Task> tasks_;
  bool drain_posted_ = false;
  bool frame_scheduled_ = false;
  FlutterDesktopVoidCallback next_frame_callback_ = nullptr;
  void* next_frame_user_data_ = nullptr;
  uint32_t font_reload_count_ = 0;

  std::map<std::string, HostHandler> host_handlers_;
  std::map<std::string, AppHandler> app_handlers_;
  // Outstanding answers, keyed by the number, never reused in the process,
  // that the response handle stands for. A number not here has been answered
  // (between the first and the last this engine gave) or was never given
  // by this engine.
  uint64_t first_response_id_ = 0;
  uint64_t last_response_id_ = 0;
  std::map<uint64_t, AppReply> host_responses_;
  std::map<uint64_t, HostReply> app_responses_;
};

#endif  // STANDIN_ENGINE_ENGINE_H_
