// The engine's flat interface with the view placed in a hidden top-level
// window, as the host has it until the first frame shows the window.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "common/unique_handle.h"
#include "engine_test_support.h"
#include "flutter/dart_project.h"
#include "flutter_windows.h"
#include "message_pump.h"
#include "standin/wrapper/binary_messenger_impl.h"

namespace {

using engine_test::Bundle;
using engine_test::Properties;
using engine_test::Request;
using test_support::PumpPending;
using test_support::PumpUntil;

// Builds the engine from a temporary bundle, puts it in a 200x100 view controller, wraps the
// engine's messenger for the requests, then moves the view into a top-level window that is never
// shown and sizes it to 240x120.
class EngineFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FlutterDesktopEngineRef engine =
        Properties(flutter::DartProject(bundle_.folder().wstring())).CreateEngine();
    ASSERT_NE(engine, nullptr);
    controller_ = FlutterDesktopViewControllerCreate(200, 100, engine);
    ASSERT_NE(controller_, nullptr);
    messenger_ = std::make_unique<flutter::BinaryMessengerImpl>(
        FlutterDesktopEngineGetMessenger(FlutterDesktopViewControllerGetEngine(controller_)));
    // The style lacks WS_VISIBLE, so the window starts hidden; the frame test checks that it stays
    // that way.
    top_level_.reset(::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                       nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(top_level_);
    HWND view = FlutterDesktopViewGetHWND(FlutterDesktopViewControllerGetView(controller_));
    ::SetParent(view, top_level_.get());
    ::MoveWindow(view, 0, 0, 240, 120, TRUE);
  }

  // The messenger wrapper is released before anything else because it holds the messenger handle
  // taken from the engine that the controller destroys.
  void TearDown() override {
    messenger_.reset();
    // The host's window goes first and takes the view with it.
    top_level_.reset();
    // A failed ASSERT in SetUp can leave the controller null.
    if (controller_ != nullptr) {
      FlutterDesktopViewControllerDestroy(controller_);
    }
  }

  FlutterDesktopEngineRef engine() { return FlutterDesktopViewControllerGetEngine(controller_); }
  // Asks the echo application for its frame count; if no reply comes, Request returns "<no
  // reply>", on which std::stoi throws.
  int Frames() { return std::stoi(Request(messenger_.get(), "echo.frames")); }

  Bundle bundle_;
  FlutterDesktopViewControllerRef controller_ = nullptr;
  std::unique_ptr<flutter::BinaryMessengerImpl> messenger_;
  UniqueHwnd top_level_;
};

// Callback for the flat interface: user_data is the int counter given with it.
void CountCall(void* user_data) {
  ++*static_cast<int*>(user_data);
}

TEST_F(EngineFrameTest, NextFrameCallbackRunsOnceAfterAFrameOfAHiddenWindow) {
  int calls = 0;
  FlutterDesktopEngineSetNextFrameCallback(engine(), &CountCall, &calls);
  // A frame arrives even though the top-level window is hidden.
  ASSERT_TRUE(PumpUntil([&calls] { return calls > 0; }));
  const int frames = Frames();
  EXPECT_GE(frames, 1);

  // Queued behind the frame, so its answer already counts it.
  FlutterDesktopViewControllerForceRedraw(controller_);
  EXPECT_EQ(Frames(), frames + 1);
  PumpPending();
  // Still one call after the forced frame: the callback fires for one frame only and is not set
  // again.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(::IsWindowVisible(top_level_.get()));
}

}  // namespace
