// What the engine library promises, as the real engine does: freed objects
// poisoned and never reused, the counted and lockable messenger, answers from
// other threads, the messages its top-level handling consumes, and the
// functions the host never calls. How it ends the process on a bad handle is
// tested from outside (tests/e2e/test_engine_faults.py).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "flutter/binary_messenger.h"
#include "flutter/dart_project.h"
#include "flutter/flutter_view_controller.h"
#include "flutter_windows.h"
#include "standin_engine.h"

namespace {

using engine_test::AsBytes;
using engine_test::Bundle;
using engine_test::Request;
using engine_test::RunningEngine;

// The new fields come after the entry-point arguments, zero meaning default.
static_assert(offsetof(FlutterDesktopEngineProperties, gpu_preference) >
              offsetof(FlutterDesktopEngineProperties, dart_entrypoint_argv));
// Each newer field lies further into the struct than the one before, so the older fields keep
// their offsets.
static_assert(offsetof(FlutterDesktopEngineProperties, ui_thread_policy) >
              offsetof(FlutterDesktopEngineProperties, gpu_preference));
// The enumerator values are pinned, so a reordered header fails the build here rather than
// changing what a stored number selects.
static_assert(NoPreference == 0 && LowPowerPreference == 1 && HighPerformancePreference == 2);
static_assert(Default == 0 && RunOnPlatformThread == 1 && RunOnSeparateThread == 2);

// Returns null when creation fails, which the malformed-list test expects.
FlutterDesktopEngineRef IdleEngine() {
  return engine_test::CreateIdleEngine();
}

TEST(EngineContractTest, FreedObjectsArePoisonedAndNeverReused) {
  constexpr unsigned char kPoison = 0xDB;
  std::set<const void*> addresses;
  for (int i = 0; i < 20; ++i) {
    FlutterDesktopEngineRef engine = IdleEngine();
    ASSERT_NE(engine, nullptr);
    // The pointer is taken before destruction and read after it. This relies on the library
    // keeping freed memory reserved and poisoned, which is exactly what the loop checks.
    const auto* bytes = reinterpret_cast<const unsigned char*>(engine);
    FlutterDesktopEngineDestroy(engine);
    EXPECT_TRUE(addresses.insert(engine).second) << "engine #" << i << " reused an address";
    // Quarantined, never given back: reading it is safe and finds poison.
    for (size_t offset = 0; offset < 16; ++offset) {
      EXPECT_EQ(bytes[offset], kPoison) << "engine #" << i << ", byte " << offset;
    }
  }
}

// The added reference keeps the messenger valid after its engine is destroyed. The final Release
// balances that AddRef.
TEST(EngineContractTest, HeldMessengerOutlivesItsEngineAsUnavailable) {
  FlutterDesktopEngineRef engine = IdleEngine();
  ASSERT_NE(engine, nullptr);
  FlutterDesktopMessengerRef messenger = FlutterDesktopEngineGetMessenger(engine);
  EXPECT_EQ(FlutterDesktopMessengerAddRef(messenger), messenger);
  EXPECT_TRUE(FlutterDesktopMessengerIsAvailable(messenger));

  FlutterDesktopEngineDestroy(engine);
  EXPECT_FALSE(FlutterDesktopMessengerIsAvailable(messenger));
  // Lock and unlock nest, and work without an engine.
  EXPECT_EQ(FlutterDesktopMessengerLock(messenger), messenger);
  EXPECT_EQ(FlutterDesktopMessengerLock(messenger), messenger);
  FlutterDesktopMessengerUnlock(messenger);
  FlutterDesktopMessengerUnlock(messenger);
  FlutterDesktopMessengerRelease(messenger);
}

// An idle engine runs no application. Both sends return false, and the reply callback must never
// be called.
TEST(EngineContractTest, AnEngineThatIsNotRunningRefusesToSend) {
  FlutterDesktopEngineRef engine = IdleEngine();
  ASSERT_NE(engine, nullptr);
  FlutterDesktopMessengerRef messenger = FlutterDesktopEngineGetMessenger(engine);
  EXPECT_FALSE(FlutterDesktopMessengerSend(messenger, "echo.relay", AsBytes("x"), 1));
  EXPECT_FALSE(FlutterDesktopMessengerSendWithReply(
      messenger, "echo.relay", AsBytes("x"), 1,
      [](const uint8_t*, size_t, void*) { ADD_FAILURE() << "answered without an engine"; },
      nullptr));
  FlutterDesktopEngineDestroy(engine);
}

// While this thread holds the lock, the other thread must stay blocked for the 300 ms wait. Once
// the lock is released, it must get through within 5 s. The event is manual-reset, so the later
// wait still sees it set.
TEST(EngineContractTest, TheMessengerLockKeepsOtherThreadsOut) {
  FlutterDesktopEngineRef engine = IdleEngine();
  ASSERT_NE(engine, nullptr);
  FlutterDesktopMessengerRef messenger = FlutterDesktopEngineGetMessenger(engine);
  HANDLE entered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(entered, nullptr);

  FlutterDesktopMessengerLock(messenger);
  std::thread other([messenger, entered] {
    FlutterDesktopMessengerLock(messenger);
    ::SetEvent(entered);
    FlutterDesktopMessengerUnlock(messenger);
  });
  EXPECT_EQ(::WaitForSingleObject(entered, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  FlutterDesktopMessengerUnlock(messenger);
  EXPECT_EQ(::WaitForSingleObject(entered, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  other.join();
  ::CloseHandle(entered);
  FlutterDesktopEngineDestroy(engine);
}

// The handler replies from a new thread, and Request waits for that answer. The threads are joined
// before the handler is removed.
TEST(EngineContractTest, AnAnswerFromAnotherThreadReachesTheApplication) {
  Bundle bundle;
  flutter::FlutterViewController controller(100, 100,
                                            flutter::DartProject(bundle.folder().wstring()));
  ASSERT_NE(controller.view(), nullptr);
  flutter::BinaryMessenger* messenger = controller.engine()->messenger();
  std::vector<std::thread> answering;
  messenger->SetMessageHandler(
      "echo.relay", [&answering](const uint8_t* data, size_t size, flutter::BinaryReply reply) {
        const std::string answer = "thread:" + engine_test::Text(data, size);
        answering.emplace_back([reply, answer] { reply(AsBytes(answer), answer.size()); });
      });

  EXPECT_EQ(Request(messenger, "echo.relay", "a"), "thread:a");
  for (std::thread& thread : answering) {
    thread.join();
  }
  messenger->SetMessageHandler("echo.relay", nullptr);
}

// Each call fails plainly: false, the largest uint64_t, and result left at 5.
TEST(EngineContractTest, FunctionsTheHostNeverCallsAnswerPlainFailures) {
  RunningEngine running;
  ASSERT_NE(running.controller(), nullptr);
  LRESULT result = 5;
  EXPECT_FALSE(FlutterDesktopEngineRun(running.engine(), nullptr));
  EXPECT_EQ(FlutterDesktopEngineProcessMessages(running.engine()),
            std::numeric_limits<uint64_t>::max());
  EXPECT_FALSE(FlutterDesktopEngineProcessExternalWindowMessage(running.engine(), nullptr, WM_CLOSE,
                                                                0, 0, &result));
  EXPECT_EQ(result, 5);
}

// Sets the variable for its lifetime and deletes it on destruction. A null value deletes it at
// once, which is the "not set" case.
class ConsumedMessagesVariable {
 public:
  explicit ConsumedMessagesVariable(const char* value) {
    ::SetEnvironmentVariableA(STANDIN_CONSUMED_MESSAGES_VARIABLE, value);
  }
  ~ConsumedMessagesVariable() {
    ::SetEnvironmentVariableA(STANDIN_CONSUMED_MESSAGES_VARIABLE, nullptr);
  }
};

struct ConsumedCase {
  const char* variable;  // null: not set
  // The messages that top-level handling must report as handled; every other message in `offered`
  // must pass through.
  std::vector<UINT> consumed;
};

// Each case builds a fresh engine while its variable is set. WM_SIZE and WM_DESTROY are in no
// list, so they always pass through.
TEST(EngineContractTest, TopLevelHandlingConsumesExactlyTheChosenMessages) {
  const ConsumedCase cases[] = {
      {nullptr, {}},
      {"", {}},
      {"16", {WM_CLOSE}},
      {" 0x10 , 36,0X1d", {WM_CLOSE, WM_GETMINMAXINFO, WM_FONTCHANGE}},
  };
  const UINT offered[] = {WM_CLOSE, WM_GETMINMAXINFO, WM_FONTCHANGE, WM_SIZE, WM_DESTROY};
  for (const ConsumedCase& c : cases) {
    SCOPED_TRACE(c.variable == nullptr ? "<not set>" : c.variable);
    ConsumedMessagesVariable variable(c.variable);
    RunningEngine running;
    ASSERT_NE(running.controller(), nullptr);
    for (UINT message : offered) {
      const bool chosen =
          std::find(c.consumed.begin(), c.consumed.end(), message) != c.consumed.end();
      LRESULT result = 99;
      EXPECT_EQ(FlutterDesktopViewControllerHandleTopLevelWindowProc(running.controller(), nullptr,
                                                                     message, 0, 0, &result),
                chosen)
          << "message " << message;
      // A consumed message sets result to 0; any other leaves the 99 untouched.
      EXPECT_EQ(result, chosen ? 0 : 99) << "message " << message;
    }
  }
}

TEST(EngineContractTest, AMalformedConsumedMessagesListFailsTheEngine) {
  // Each of these fails engine creation: a trailing or leading comma, a non-number, "0x" without
  // digits, a space in place of a comma, 4294967296 (one past the 32-bit range) and a negative
  // value.
  for (const char* variable : {"16,", ",16", "x", "0x", "16 36", "4294967296", "-1"}) {
    SCOPED_TRACE(variable);
    ConsumedMessagesVariable set(variable);
    EXPECT_EQ(IdleEngine(), nullptr);
  }
  // 4294967295 is the largest 32-bit value and is still accepted.
  ConsumedMessagesVariable set("4294967295");
  FlutterDesktopEngineRef engine = IdleEngine();
  EXPECT_NE(engine, nullptr);
  FlutterDesktopEngineDestroy(engine);
}

}  // namespace
