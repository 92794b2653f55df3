// The host's main window with the stand-in engine running the echo
// application, which speaks for the Dart side here: the window outlives its
// own modal loops, whatever the application asks inside them, and can be
// created again.
#include <windows.h>

#include <flutter/encodable_value.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <flutter/method_channel.h>
#include <flutter/standard_method_codec.h>

#include <thread>

#include "common/unique_handle.h"
#include "engine_test_support.h"
#include "fake_messenger.h"
#include "inside_loop.h"
#include "message_pump.h"
#include "runner/flutter_window.h"
#include "runner/session_watch.h"
#include "tray/tray_icon.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using test_support::DecodeReply;
using test_support::EncodeCall;
using test_support::PumpUntil;
using test_support::Reply;

constexpr uint64_t kInstanceId = 0x7e57f1;
constexpr char kChannel[] = "app/desktop";
constexpr char kPluginChannel[] = "test/plugin";

// The echo application of one bundle, calling the host as the Dart side
// would. Replies arrive through the message loop.
class App {
 public:
  using SendFunction =
      int (*)(const char*, const uint8_t*, size_t, void (*)(const uint8_t*, size_t, void*), void*);

  explicit App(const engine_test::Bundle& bundle) : bundle_(bundle) {}

  // The decoded replies of this call, filled in when each comes.
  std::shared_ptr<std::vector<Reply>> Call(const std::string& method,
                                           const std::optional<EncodableValue>& arguments,
                                           const char* channel = kChannel) {
    auto replies = std::make_shared<std::vector<Reply>>();
    const HMODULE library = ::GetModuleHandleW(bundle_.app_path().c_str());
    const auto send = reinterpret_cast<SendFunction>(
        reinterpret_cast<void*>(::GetProcAddress(library, "EchoSendToHost")));
    if (send == nullptr) {
      ADD_FAILURE() << "the echo application is not running";
      return replies;
    }
    const Bytes message = EncodeCall(method, arguments);
    // Owned by the reply, which comes exactly once.
    auto* pending = new std::shared_ptr<std::vector<Reply>>(replies);
    if (send(channel, message.data(), message.size(), &App::OnReply, pending) == 0) {
      delete pending;
      ADD_FAILURE() << "no application to send from";
    }
    return replies;
  }

  // Calls and waits for the one reply.
  Reply CallAndWait(const std::string& method,
                    const std::optional<EncodableValue>& arguments = std::nullopt) {
    const auto replies = Call(method, arguments);
    EXPECT_TRUE(PumpUntil([&replies] { return !replies->empty(); })) << method;
    return replies->empty() ? Reply{} : replies->front();
  }

 private:
  static void OnReply(const uint8_t* data, size_t size, void* user_data) {
    const std::unique_ptr<std::shared_ptr<std::vector<Reply>>> pending(
        static_cast<std::shared_ptr<std::vector<Reply>>*>(user_data));
    (*pending)->push_back(DecodeReply(Bytes(data, data + size)));
  }

  const engine_test::Bundle& bundle_;
};

// Notes, for each close that reaches the window, whether the loop under test
// was running then, and whether the window (and with it the parts and the
// engine) went while that loop still ran. It also plays a plugin: a channel
// of its own whose method handler runs a loop the host neither counts nor
// can end.
class ObservedWindow : public FlutterWindow {
 public:
  enum class PluginLoop { kNone, kNested, kMessageBox };

  ObservedWindow(const flutter::DartProject& project,
                 std::function<bool()> inside_loop,
                 PluginLoop plugin_loop = PluginLoop::kNone)
      : FlutterWindow(project,
                      kInstanceId,
                      /*start_hidden=*/true,
                      /*arguments=*/{},
                      /*update_settings=*/std::nullopt),
        inside_loop_(std::move(inside_loop)),
        plugin_loop_(plugin_loop) {}

  int destroyed = 0;
  int closes = 0;
  int closes_inside_loop = 0;
  bool destroyed_inside_loop = false;
  // The plugin's nested loop runs until this is set.
  bool plugin_done = false;
  bool plugin_running = false;
  // While the window handles the session's end (its wait included).
  bool ending_session = false;

 protected:
  bool OnCreated() override {
    if (!FlutterWindow::OnCreated()) {
      return false;
    }
    if (plugin_loop_ != PluginLoop::kNone) {
      plugin_ = std::make_unique<flutter::MethodChannel<EncodableValue>>(
          messenger(), kPluginChannel, &flutter::StandardMethodCodec::GetInstance());
      plugin_->SetMethodCallHandler(
          [this](const flutter::MethodCall<EncodableValue>&,
                 std::unique_ptr<flutter::MethodResult<EncodableValue>> result) {
            plugin_running = true;
            RunPluginLoop();
            plugin_running = false;
            result->Success();
          });
    }
    return true;
  }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override {
    if (message == WM_ENDSESSION) {
      ending_session = true;
      const LRESULT result = FlutterWindow::HandleMessage(window, message, wparam, lparam);
      ending_session = false;
      return result;
    }
    if (message != WM_CLOSE) {
      return FlutterWindow::HandleMessage(window, message, wparam, lparam);
    }
    ++closes;
    const bool inside = inside_loop_();
    closes_inside_loop += inside ? 1 : 0;
    return FlutterWindow::HandleMessage(window, message, wparam, lparam);
  }
  void OnDestroying() override {
    ++destroyed;
    // Asked before the parts go: with the window its menu and dialogs go too.
    destroyed_inside_loop = destroyed_inside_loop || inside_loop_();
    FlutterWindow::OnDestroying();
  }

 private:
  void RunPluginLoop() {
    if (plugin_loop_ == PluginLoop::kMessageBox) {
      (void)::MessageBoxW(Handle(), L"A plugin asks", L"Plugin", MB_OK);
      return;
    }
    MSG message;
    while (!plugin_done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  std::function<bool()> inside_loop_;
  PluginLoop plugin_loop_;
  std::unique_ptr<flutter::MethodChannel<EncodableValue>> plugin_;
};

bool InMenuLoop() {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return ::GetGUIThreadInfo(::GetCurrentThreadId(), &info) &&
         (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0;
}

std::vector<HWND> ThreadDialogs() {
  std::vector<HWND> dialogs;
  (void)::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        wchar_t name[16] = {};
        if (::IsWindowVisible(window) && ::GetClassNameW(window, name, 16) > 0 &&
            std::wstring(name) == L"#32770") {
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&dialogs));
  return dialogs;
}

class FlutterWindowTest : public ::testing::Test {
 protected:
  ~FlutterWindowTest() override { com_.Uninitialize(); }

  ScopedComApartment com_;
  engine_test::Bundle bundle_;
  App app_{bundle_};
};

void CloseThreadDialogs() {
  for (HWND dialog : ThreadDialogs()) {
    (void)::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

struct LoopCase {
  const char* name;
  ObservedWindow::PluginLoop plugin_loop;
  // True while the loop under test runs.
  std::function<bool(ObservedWindow&)> inside;
  // Starts the loop as it starts in the process: the shell posts the tray's
  // callback, the application calls, the system sends the session's end
  // from another thread.
  std::function<void(ObservedWindow& window, App& app)> enter;
  // What ends the loop once "quit" is answered and its close seen: nothing
  // for the loops that the host ends itself; the user, for the loops the host
  // cannot end.
  std::function<void(ObservedWindow& window)> end_by_user;
  std::function<void(ObservedWindow& window)> give_up;
};

TEST_F(FlutterWindowTest, QuitInsideAnyLoopClosesTheWindowOnlyOnceTheLoopHasReturned) {
  std::thread session_end;
  std::shared_ptr<std::vector<Reply>> picked;
  std::shared_ptr<std::vector<Reply>> plugin_answer;
  const auto call_plugin = [&plugin_answer](ObservedWindow&, App& app) {
    plugin_answer = app.Call("run", std::nullopt, kPluginChannel);
  };
  const LoopCase cases[] = {
      {"tray menu", ObservedWindow::PluginLoop::kNone, [](ObservedWindow&) { return InMenuLoop(); },
       [](ObservedWindow& window, App&) {
         ASSERT_TRUE(
             ::PostMessageW(window.Handle(), kTrayCallbackMessage, kTrayIconId, WM_RBUTTONUP));
       },
       nullptr, [](ObservedWindow&) { (void)::EndMenu(); }},
      {"program picker", ObservedWindow::PluginLoop::kNone,
       [](ObservedWindow&) { return !ThreadDialogs().empty(); },
       [&picked](ObservedWindow&, App& app) {
         picked = app.Call("pickProgram", EncodableValue(EncodableMap{}));
       },
       nullptr, [](ObservedWindow&) { CloseThreadDialogs(); }},
      {"wait at the session's end", ObservedWindow::PluginLoop::kNone,
       [](ObservedWindow& window) { return window.ending_session; },
       [&session_end](ObservedWindow& window, App&) {
         const HWND hwnd = window.Handle();
         session_end = std::thread([hwnd] { (void)::SendMessageW(hwnd, WM_ENDSESSION, TRUE, 0); });
       },
       nullptr, [](ObservedWindow&) {}},
      // Loops the host does not count: a plugin's method handler running the
      // thread's messages, with the engine's delivery and the wrapper's call of
      // the handler under it.
      {"a plugin's nested loop", ObservedWindow::PluginLoop::kNested,
       [](ObservedWindow& window) { return window.plugin_running; }, call_plugin,
       [](ObservedWindow& window) { window.plugin_done = true; },
       [](ObservedWindow& window) { window.plugin_done = true; }},
      {"a plugin's message box", ObservedWindow::PluginLoop::kMessageBox,
       [](ObservedWindow& window) { return window.plugin_running && !ThreadDialogs().empty(); },
       call_plugin, [](ObservedWindow&) { CloseThreadDialogs(); },
       [](ObservedWindow&) { CloseThreadDialogs(); }},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ObservedWindow> observed;
    const auto inside = [&observed, &c] { return observed && c.inside(*observed); };
    observed = std::make_unique<ObservedWindow>(flutter::DartProject(bundle_.folder().wstring()),
                                                inside, c.plugin_loop);
    ObservedWindow& window = *observed;
    ASSERT_TRUE(window.Create(L"Tovarin test", {0, 0}, {400, 300}));
    const HWND hwnd = window.Handle();
    const EncodableValue menu(EncodableMap{
        {EncodableValue("items"), EncodableValue(EncodableList{EncodableValue(EncodableMap{
                                      {EncodableValue("id"), EncodableValue(1)},
                                      {EncodableValue("label"), EncodableValue("Connect")}})})}});
    ASSERT_EQ(app_.CallAndWait("setTray", menu).kind, Reply::Kind::kSuccess);

    std::shared_ptr<std::vector<Reply>> quit;
    test_support::InsideLoop quit_inside(
        inside, [this, &quit] { quit = app_.Call("quit", std::nullopt); },
        [&c, &window] { c.give_up(window); });
    // The user ends a loop that the host cannot end, once the close has been
    // seen inside it and the window has stayed.
    std::optional<test_support::InsideLoop> user;
    if (c.end_by_user) {
      user.emplace(
          [&] {
            return inside() && quit && !quit->empty() && window.closes > 0 && ::IsWindow(hwnd);
          },
          [&c, &window] { c.end_by_user(window); }, [&c, &window] { c.give_up(window); });
    }
    const ULONGLONG start = ::GetTickCount64();
    c.enter(window, app_);
    ASSERT_TRUE(PumpUntil([hwnd] { return !::IsWindow(hwnd); })) << "the window stayed";
    if (session_end.joinable()) {
      session_end.join();
    }

    EXPECT_TRUE(quit_inside.acted()) << "the loop never showed";
    EXPECT_GE(window.closes_inside_loop, 1) << "the close came after the loop";
    EXPECT_FALSE(window.destroyed_inside_loop) << "the parts went while the loop still ran";
    EXPECT_EQ(window.destroyed, 1);
    ASSERT_TRUE(quit);
    ASSERT_EQ(quit->size(), 1u);
    EXPECT_EQ(quit->front().kind, Reply::Kind::kSuccess);
    if (user) {
      EXPECT_TRUE(user->acted()) << "the window went before the user ended the loop";
    }
    // Ended by the close, not by its own end.
    EXPECT_LT(::GetTickCount64() - start, kSessionEndGraceMs);
  }
  // The picker's call is answered as cancelled; the plugin's call is answered
  // by the plugin before the window goes.
  ASSERT_TRUE(picked);
  ASSERT_EQ(picked->size(), 1u);
  EXPECT_EQ(picked->front().kind, Reply::Kind::kSuccess);
  EXPECT_TRUE(picked->front().value.IsNull());
  ASSERT_TRUE(plugin_answer);
  EXPECT_EQ(plugin_answer->size(), 1u);
}

TEST_F(FlutterWindowTest, CreatedAgainItRunsANewEngineInTheNewWindow) {
  ObservedWindow window(flutter::DartProject(bundle_.folder().wstring()), [] { return false; });
  ASSERT_TRUE(window.Create(L"Tovarin test", {0, 0}, {400, 300}));
  const HWND first = window.Handle();
  ASSERT_EQ(app_.CallAndWait("hide").kind, Reply::Kind::kSuccess);

  ASSERT_TRUE(window.Create(L"Tovarin test", {0, 0}, {400, 300}));

  EXPECT_FALSE(::IsWindow(first));
  EXPECT_EQ(window.destroyed, 1);
  EXPECT_NE(::GetWindow(window.Handle(), GW_CHILD), nullptr) << "the engine's view";
  EXPECT_FALSE(::IsWindowVisible(window.Handle()));
  ASSERT_EQ(app_.CallAndWait("show").kind, Reply::Kind::kSuccess);
  EXPECT_TRUE(::IsWindowVisible(window.Handle()));
}

}  // namespace
