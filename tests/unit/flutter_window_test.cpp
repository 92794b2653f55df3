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

// The echo application of one bundle, calling the host as the Dart side
// would. Replies arrive through the message loop.
class App {
 public:
  using SendFunction =
      int (*)(const char*, const uint8_t*, size_t, void (*)(const uint8_t*, size_t, void*), void*);

  explicit App(const engine_test::Bundle& bundle) : bundle_(bundle) {}

  // The decoded replies of this call, filled in when each comes.
  std::shared_ptr<std::vector<Reply>> Call(const std::string& method,
                                           const std::optional<EncodableValue>& arguments) {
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
    if (send(kChannel, message.data(), message.size(), &App::OnReply, pending) == 0) {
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
// was running then, and whether that close destroyed the window (and with it
// the parts and the engine) before it returned; and whether the window went
// while the test's own call that entered the loop was still on the stack.
class ObservedWindow : public FlutterWindow {
 public:
  ObservedWindow(const flutter::DartProject& project, std::function<bool()> inside_loop)
      : FlutterWindow(project,
                      kInstanceId,
                      /*start_hidden=*/true,
                      /*arguments=*/{},
                      /*update_settings=*/std::nullopt),
        inside_loop_(std::move(inside_loop)) {}

  int destroyed = 0;
  int closes_inside_loop = 0;
  bool destroyed_inside_loop = false;
  // Set by the test around a call whose frames run the loop.
  bool entering = false;
  bool destroyed_while_entering = false;

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override {
    if (message != WM_CLOSE) {
      return FlutterWindow::HandleMessage(window, message, wparam, lparam);
    }
    // Asked before the window goes: destroying it takes its menu and dialogs
    // down first.
    const bool inside = inside_loop_();
    const int destroyed_before = destroyed;
    const LRESULT result = FlutterWindow::HandleMessage(window, message, wparam, lparam);
    closes_inside_loop += inside ? 1 : 0;
    destroyed_inside_loop = destroyed_inside_loop || (inside && destroyed != destroyed_before);
    return result;
  }
  void OnDestroying() override {
    ++destroyed;
    destroyed_while_entering = destroyed_while_entering || entering;
    FlutterWindow::OnDestroying();
  }

 private:
  std::function<bool()> inside_loop_;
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

struct LoopCase {
  const char* name;
  // True while the loop under test runs.
  std::function<bool()> inside;
  // Enters the loop: the menu and the wait run inside the call, the picker's
  // call only asks the application to open it.
  std::function<void(HWND window, App& app)> enter;
  std::function<void()> give_up;
};

TEST_F(FlutterWindowTest, QuitInsideAModalLoopClosesTheWindowOnlyAfterTheLoopReturned) {
  bool in_session_wait = false;
  std::shared_ptr<std::vector<Reply>> picked;
  const LoopCase cases[] = {
      {"tray menu", &InMenuLoop,
       [](HWND window, App&) {
         EXPECT_EQ(::SendMessageW(window, kTrayCallbackMessage, kTrayIconId, WM_RBUTTONUP), 0);
       },
       [] { (void)::EndMenu(); }},
      {"program picker", [] { return !ThreadDialogs().empty(); },
       [&picked](HWND, App& app) {
         picked = app.Call("pickProgram", EncodableValue(EncodableMap{}));
       },
       [] {
         for (HWND dialog : ThreadDialogs()) {
           (void)::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
         }
       }},
      {"wait at the session's end", [&in_session_wait] { return in_session_wait; },
       [&in_session_wait](HWND window, App&) {
         in_session_wait = true;
         EXPECT_EQ(::SendMessageW(window, WM_ENDSESSION, TRUE, 0), 0);
         in_session_wait = false;
       },
       [] {}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    ObservedWindow window(flutter::DartProject(bundle_.folder().wstring()), c.inside);
    ASSERT_TRUE(window.Create(L"Tovarin test", {0, 0}, {400, 300}));
    const HWND hwnd = window.Handle();
    const EncodableValue menu(EncodableMap{
        {EncodableValue("items"), EncodableValue(EncodableList{EncodableValue(EncodableMap{
                                      {EncodableValue("id"), EncodableValue(1)},
                                      {EncodableValue("label"), EncodableValue("Connect")}})})}});
    ASSERT_EQ(app_.CallAndWait("setTray", menu).kind, Reply::Kind::kSuccess);

    std::shared_ptr<std::vector<Reply>> quit;
    test_support::InsideLoop quit_inside(
        c.inside, [this, &quit] { quit = app_.Call("quit", std::nullopt); }, c.give_up);
    const ULONGLONG start = ::GetTickCount64();
    window.entering = true;
    c.enter(hwnd, app_);
    window.entering = false;
    ASSERT_TRUE(PumpUntil([hwnd] { return !::IsWindow(hwnd); })) << "the window stayed";

    EXPECT_TRUE(quit_inside.acted()) << "the loop never showed";
    EXPECT_GE(window.closes_inside_loop, 1) << "the close came after the loop";
    EXPECT_FALSE(window.destroyed_inside_loop) << "the parts went while the loop still ran";
    EXPECT_FALSE(window.destroyed_while_entering) << "the parts went under the loop's frames";
    EXPECT_EQ(window.destroyed, 1);
    ASSERT_TRUE(quit);
    ASSERT_EQ(quit->size(), 1u);
    EXPECT_EQ(quit->front().kind, Reply::Kind::kSuccess);
    // Ended by the close, not by its own end.
    EXPECT_LT(::GetTickCount64() - start, kSessionEndGraceMs);
  }
  // The picker's call is answered as cancelled.
  ASSERT_TRUE(picked);
  ASSERT_EQ(picked->size(), 1u);
  EXPECT_EQ(picked->front().kind, Reply::Kind::kSuccess);
  EXPECT_TRUE(picked->front().value.IsNull());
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
