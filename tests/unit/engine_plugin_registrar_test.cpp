// The engine's plug-in registrar as plug-ins meet it: one per engine, the
// engine's messenger and view, the destruction handlers at the engine's end,
// and the top-level window delegates behind the engine's own handling; and
// the wrapper's registrar classes on top of it.
#include <flutter/flutter_view_controller.h>
#include <flutter/plugin_registrar.h>
#include <flutter/plugin_registrar_windows.h>
#include <flutter/plugin_registry.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "flutter_plugin_registrar.h"
#include "flutter_windows.h"
#include "standin_engine.h"

namespace {

using engine_test::AsBytes;
using engine_test::RunningEngine;

// What the destruction handlers saw, in order.
std::vector<std::string> calls;
// Plain function-pointer handlers take no user data, so what they see goes to globals; this one
// records the registrar that FirstHandler was called with.
FlutterDesktopPluginRegistrarRef handled_registrar = nullptr;

// Records whether the view still exists when the handler runs and whether a send made during
// destruction goes through.
void FirstHandler(FlutterDesktopPluginRegistrarRef registrar) {
  handled_registrar = registrar;
  calls.push_back(FlutterDesktopPluginRegistrarGetView(registrar) == nullptr ? "first, no view"
                                                                             : "first, view");
  // The engine is going: a send is dropped, not delivered and not a fault.
  FlutterDesktopMessengerRef messenger = FlutterDesktopPluginRegistrarGetMessenger(registrar);
  calls.push_back(FlutterDesktopMessengerSend(messenger, "echo", AsBytes("x"), 1) ? "sent"
                                                                                  : "dropped");
}

void SecondHandler(FlutterDesktopPluginRegistrarRef) {
  calls.push_back("second");
}

// Each test starts from an empty record because the handlers write to shared globals.
class EnginePluginRegistrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    handled_registrar = nullptr;
  }
};

TEST_F(EnginePluginRegistrarTest, OneRegistrarPerEngineWithItsMessengerAndView) {
  RunningEngine first;
  RunningEngine second;
  ASSERT_NE(first.controller(), nullptr);
  ASSERT_NE(second.controller(), nullptr);
  FlutterDesktopPluginRegistrarRef registrar =
      FlutterDesktopEngineGetPluginRegistrar(first.engine(), "APlugin");
  ASSERT_NE(registrar, nullptr);
  // The name is not looked at; another engine has its own.
  EXPECT_EQ(FlutterDesktopEngineGetPluginRegistrar(first.engine(), "Another"), registrar);
  EXPECT_EQ(FlutterDesktopEngineGetPluginRegistrar(first.engine(), ""), registrar);
  EXPECT_NE(FlutterDesktopEngineGetPluginRegistrar(second.engine(), "APlugin"), registrar);

  EXPECT_EQ(FlutterDesktopPluginRegistrarGetMessenger(registrar), first.messenger());
  FlutterDesktopViewRef view = FlutterDesktopViewControllerGetView(first.controller());
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetView(registrar), view);
  // Id 0 is the controller's one view; any other id gives none.
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetViewById(registrar, 0), view);
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetViewById(registrar, 1), nullptr);
  FlutterDesktopTextureRegistrarRef textures =
      FlutterDesktopRegistrarGetTextureRegistrar(registrar);
  ASSERT_NE(textures, nullptr);
  EXPECT_EQ(FlutterDesktopRegistrarGetTextureRegistrar(registrar), textures);
  // No texture was registered, so marking texture 1 as available fails.
  EXPECT_FALSE(FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(textures, 1));
}

// An idle engine is never run and has no controller, so its registrar has no view; its destruction
// handlers still run when the engine is destroyed directly.
TEST_F(EnginePluginRegistrarTest, AnEngineWithoutViewGivesNoView) {
  FlutterDesktopEngineRef engine = engine_test::CreateIdleEngine();
  ASSERT_NE(engine, nullptr);
  FlutterDesktopPluginRegistrarRef registrar =
      FlutterDesktopEngineGetPluginRegistrar(engine, "APlugin");
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetView(registrar), nullptr);
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetViewById(registrar, 0), nullptr);
  FlutterDesktopPluginRegistrarSetDestructionHandler(registrar, &SecondHandler);
  EXPECT_TRUE(FlutterDesktopEngineDestroy(engine));
  EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(EnginePluginRegistrarTest, DestructionHandlersRunOnceByFunctionAfterTheView) {
  RunningEngine running;
  ASSERT_NE(running.controller(), nullptr);
  FlutterDesktopPluginRegistrarRef registrar =
      FlutterDesktopEngineGetPluginRegistrar(running.engine(), "APlugin");
  FlutterDesktopPluginRegistrarSetDestructionHandler(registrar, &FirstHandler);
  FlutterDesktopPluginRegistrarSetDestructionHandler(registrar, &SecondHandler);
  // Set again (a second plug-in of the same module): still one entry.
  FlutterDesktopPluginRegistrarSetDestructionHandler(registrar, &FirstHandler);
  // A null handler adds no entry: only FirstHandler and SecondHandler run below.
  FlutterDesktopPluginRegistrarSetDestructionHandler(registrar, nullptr);
  EXPECT_TRUE(calls.empty());

  // Release hands over the controller so that RunningEngine does not destroy it a second time;
  // destroying the controller ends the engine and runs the handlers.
  FlutterDesktopViewControllerDestroy(running.Release());
  // FirstHandler runs once and keeps its first place despite being set twice; by then the view is
  // gone and its send returns false; SecondHandler follows.
  EXPECT_EQ(calls, (std::vector<std::string>{"first, no view", "dropped", "second"}));
  EXPECT_EQ(handled_registrar, registrar);
}

// Delegates that record their calls and take the messages they are told to.
struct DelegateLog {
  // Every call is logged in order as "a" plus the user data, or as "b".
  std::vector<std::string> calls;
  // The message each delegate claims; 0 is never offered here, so by default neither delegate
  // claims anything.
  UINT taken_by_a = 0;
  UINT taken_by_b = 0;
};
DelegateLog delegate_log;

// Appends its user data to the log, which shows which registration is current, and answers 11 for
// the message it claims.
bool DelegateA(HWND, UINT message, WPARAM, LPARAM, void* user_data, LRESULT* result) {
  delegate_log.calls.push_back(std::string("a") + static_cast<const char*>(user_data));
  if (message == delegate_log.taken_by_a) {
    *result = 11;
    return true;
  }
  return false;
}

bool DelegateB(HWND, UINT message, WPARAM, LPARAM, void*, LRESULT* result) {
  delegate_log.calls.push_back("b");
  if (message == delegate_log.taken_by_b) {
    *result = 22;
    return true;
  }
  return false;
}

// Offers a message to the controller's top-level handling; gives the result when something took it
// and nullopt otherwise.
std::optional<LRESULT> Offer(const RunningEngine& running, UINT message) {
  LRESULT result = -1;
  if (FlutterDesktopViewControllerHandleTopLevelWindowProc(running.controller(), nullptr, message,
                                                           0, 0, &result)) {
    return result;
  }
  return std::nullopt;
}

TEST_F(EnginePluginRegistrarTest, DelegatesRunInOrderAfterTheEngineUntilOneTakesTheMessage) {
  constexpr UINT kConsumed = WM_APP + 40;
  constexpr UINT kOther = WM_APP + 41;
  // 32808 is WM_APP (0x8000, 32768) plus 40, which is kConsumed; the variable is set only while
  // this engine is built.
  ASSERT_TRUE(::SetEnvironmentVariableA(STANDIN_CONSUMED_MESSAGES_VARIABLE, "32808"));
  RunningEngine running;
  ASSERT_TRUE(::SetEnvironmentVariableA(STANDIN_CONSUMED_MESSAGES_VARIABLE, nullptr));
  ASSERT_NE(running.controller(), nullptr);
  FlutterDesktopPluginRegistrarRef registrar =
      FlutterDesktopEngineGetPluginRegistrar(running.engine(), "APlugin");
  delegate_log = DelegateLog{};
  static char one[] = "1";
  static char two[] = "2";
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(registrar, &DelegateA, one);
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(registrar, &DelegateB, nullptr);

  // The engine's own handling first: the delegates never see what it takes.
  EXPECT_EQ(Offer(running, kConsumed), LRESULT{0});
  EXPECT_TRUE(delegate_log.calls.empty());

  // Neither delegate claims kOther yet, so both run in registration order and the message is not
  // handled.
  EXPECT_EQ(Offer(running, kOther), std::nullopt);
  EXPECT_EQ(delegate_log.calls, (std::vector<std::string>{"a1", "b"}));

  // The first that takes it ends the chain with its result.
  delegate_log.calls.clear();
  // Now both claim kOther: A comes first, answers 11, and B is never called.
  delegate_log.taken_by_a = kOther;
  delegate_log.taken_by_b = kOther;
  EXPECT_EQ(Offer(running, kOther), LRESULT{11});
  EXPECT_EQ(delegate_log.calls, std::vector<std::string>{"a1"});

  // Registered again: moved to the end, with its new user data.
  delegate_log.calls.clear();
  // Registering A again moves it behind B, so B now takes kOther with 22.
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(registrar, &DelegateA, two);
  EXPECT_EQ(Offer(running, kOther), LRESULT{22});
  EXPECT_EQ(delegate_log.calls, std::vector<std::string>{"b"});
  delegate_log.calls.clear();
  // With B claiming nothing, the offer passes on to A, which now logs its new user data "2".
  delegate_log.taken_by_b = 0;
  EXPECT_EQ(Offer(running, kOther), LRESULT{11});
  EXPECT_EQ(delegate_log.calls, (std::vector<std::string>{"b", "a2"}));

  delegate_log.calls.clear();
  // A second unregistration of the same function changes nothing.
  FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(registrar, &DelegateA);
  FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(registrar, &DelegateA);
  EXPECT_EQ(Offer(running, kOther), std::nullopt);
  EXPECT_EQ(delegate_log.calls, std::vector<std::string>{"b"});
}

// The wrapper: a plug-in as the Flutter tool's registrant registers it.
struct PluginTrace {
  std::vector<std::string> events;
};

// Registers a wrapper delegate when it is built and removes it in its destructor, so a destroyed
// plug-in leaves no delegate behind; it answers WM_APP+50 with 7.
class TracedPlugin : public flutter::Plugin {
 public:
  TracedPlugin(PluginTrace* trace, flutter::PluginRegistrarWindows* registrar)
      : trace_(trace), registrar_(registrar) {
    id_ = registrar->RegisterTopLevelWindowProcDelegate(
        [this](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
          trace_->events.push_back("delegate " + std::to_string(message));
          if (message == WM_APP + 50) {
            return 7;
          }
          return std::nullopt;
        });
  }
  // Runs when the registrar that owns the plug-in goes away with the engine.
  ~TracedPlugin() override {
    registrar_->UnregisterTopLevelWindowProcDelegate(id_);
    trace_->events.push_back("plugin destroyed");
  }

 private:
  PluginTrace* trace_;
  flutter::PluginRegistrarWindows* registrar_;
  int id_ = 0;
};

TEST_F(EnginePluginRegistrarTest, WrapperRegistrarGoesWithTheEngine) {
  engine_test::Bundle bundle;
  PluginTrace trace;
  auto controller = std::make_unique<flutter::FlutterViewController>(
      100, 100, flutter::DartProject(bundle.folder().wstring()));
  ASSERT_NE(controller->view(), nullptr);
  flutter::PluginRegistry* registry = controller->engine();
  // The wrapper engine hands out the flat registrar handle for a plug-in name.
  FlutterDesktopPluginRegistrarRef core = registry->GetRegistrarForPlugin("TracedPluginCApi");
  ASSERT_NE(core, nullptr);

  // The manager keeps one wrapper for each handle: the second lookup returns the same object.
  auto* registrar =
      flutter::PluginRegistrarManager::GetInstance()->GetRegistrar<flutter::PluginRegistrarWindows>(
          core);
  EXPECT_EQ(
      flutter::PluginRegistrarManager::GetInstance()->GetRegistrar<flutter::PluginRegistrarWindows>(
          core),
      registrar);
  ASSERT_NE(registrar->GetView(), nullptr);
  EXPECT_EQ(registrar->GetView()->GetNativeWindow(), controller->view()->GetNativeWindow());
  ASSERT_NE(registrar->messenger(), nullptr);
  ASSERT_NE(registrar->texture_registrar(), nullptr);
  // The unique_ptr passes the plug-in to the registrar, which then owns it.
  registrar->AddPlugin(std::make_unique<TracedPlugin>(&trace, registrar));

  EXPECT_EQ(controller->HandleTopLevelWindowProc(nullptr, WM_APP + 50, 0, 0), LRESULT{7});
  // WM_APP+51 is seen by the delegate but not claimed, so the controller returns nullopt.
  EXPECT_EQ(controller->HandleTopLevelWindowProc(nullptr, WM_APP + 51, 0, 0), std::nullopt);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"delegate " + std::to_string(WM_APP + 50),
                                                    "delegate " + std::to_string(WM_APP + 51)}));

  trace.events.clear();
  // Destroying the controller destroys the plug-in; its unregistration in the destructor is logged
  // as "plugin destroyed" and triggers no delegate call.
  controller.reset();
  EXPECT_EQ(trace.events, std::vector<std::string>{"plugin destroyed"});
}

TEST_F(EnginePluginRegistrarTest, WrapperDelegatesShareOneEngineDelegate) {
  RunningEngine running;
  ASSERT_NE(running.controller(), nullptr);
  FlutterDesktopPluginRegistrarRef core =
      FlutterDesktopEngineGetPluginRegistrar(running.engine(), "APlugin");
  delegate_log = DelegateLog{};
  static char one[] = "1";
  std::vector<int> seen;
  {
    // A wrapper built straight over the core handle, scoped to this block.
    flutter::PluginRegistrarWindows registrar(core);
    const int first = registrar.RegisterTopLevelWindowProcDelegate(
        [&seen](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
          seen.push_back(1);
          return std::nullopt;
        });
    // A delegate of another module, registered after the wrapper's first.
    FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(core, &DelegateA, one);
    const int second = registrar.RegisterTopLevelWindowProcDelegate(
        [&seen](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
          seen.push_back(2);
          return std::nullopt;
        });
    EXPECT_NE(first, second);

    // The wrapper's delegates run together, at the place of its one engine delegate.
    EXPECT_EQ(Offer(running, WM_APP + 60), std::nullopt);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // A runs after both wrapper delegates because the wrapper's single engine delegate was
    // registered before A.
    EXPECT_EQ(delegate_log.calls, std::vector<std::string>{"a1"});

    seen.clear();
    registrar.UnregisterTopLevelWindowProcDelegate(first);
    EXPECT_EQ(Offer(running, WM_APP + 60), std::nullopt);
    // With the first removed, the remaining wrapper delegate still runs.
    EXPECT_EQ(seen, std::vector<int>{2});
    // After its last delegate the wrapper's engine delegate is gone.
    registrar.UnregisterTopLevelWindowProcDelegate(second);
    seen.clear();
    delegate_log.calls.clear();
    EXPECT_EQ(Offer(running, WM_APP + 60), std::nullopt);
    EXPECT_TRUE(seen.empty());
    // Only A is left in the engine's chain.
    EXPECT_EQ(delegate_log.calls, std::vector<std::string>{"a1"});
  }
}

}  // namespace
