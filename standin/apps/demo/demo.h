// The demo application: it stands for the real interface, shows every
// service of the host through the tray menu and the page it paints, and logs
// each call, reply and event on stderr.
#ifndef STANDIN_APPS_DEMO_DEMO_H_
#define STANDIN_APPS_DEMO_DEMO_H_

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "demo_codec.h"
#include "demo_model.h"
#include "standin_app.h"

namespace demo {

// What the page shows besides the state: the newest entries first.
struct PageContent {
  DemoState state;
  std::deque<std::string> events;
  std::deque<std::string> replies;
  std::string run_value;  // as read back after "setAutostart"
  std::string program;    // as "pickProgram" answered
};

class Demo : public std::enable_shared_from_this<Demo> {
 public:
  using ReplyHandler = std::function<void(const Reply&)>;
  using EventObserver = std::function<void(const MethodCall&)>;

  Demo(const StandinHostApi* host, bool quit_on_close);
  Demo(const Demo&) = delete;
  Demo& operator=(const Demo&) = delete;

  // Listens on the channel and puts the tray icon up.
  void Start();
  void Paint(HDC dc, int width, int height);
  // The engine is going away: no host call from now on.
  void Shutdown();

  // Does what the tray menu entry `command` stands for.
  void RunCommand(int32_t command);
  // Sends one method call; `then` runs with the decoded reply.
  void Call(const std::string& method, const Value& arguments, ReplyHandler then = {});

  // The host's main window (the view's top-level parent), or null.
  HWND TopLevel() const;
  bool running() const { return host_ != nullptr; }
  size_t pending_calls() const { return pending_; }
  const PageContent& page() const { return page_; }
  // Called after the demo has handled each event.
  void set_event_observer(EventObserver observer) { event_observer_ = std::move(observer); }

 private:
  struct PendingReply;

  static void OnReply(const uint8_t* data, size_t size, void* user_data);
  static void OnHostMessage(const char* channel,
                            const uint8_t* data,
                            size_t size,
                            StandinResponse* response,
                            void* user_data);
  void HandleEvent(const MethodCall& event);
  void UpdateTray();
  void Notify(const std::string& title, const std::string& body);
  // A balloon saying whether the pretend client is connected, and where to.
  void NotifyConnection();
  void SetAutostart(bool enabled);
  void Remember(std::deque<std::string>& list, std::string entry);
  void Redraw();

  // Null once the engine has shut the demo down.
  const StandinHostApi* host_;
  bool quit_on_close_;
  std::string icon_path_;
  PageContent page_;
  size_t pending_ = 0;
  EventObserver event_observer_;
};

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_DEMO_H_
