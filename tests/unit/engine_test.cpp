// The stand-in engine and its client wrapper, running the echo application
// (echo_app.dll beside this executable) on real windows and a real message
// loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "flutter/binary_messenger.h"
#include "flutter/dart_project.h"
#include "flutter/flutter_view_controller.h"
#include "message_pump.h"

namespace {

using engine_test::AsBytes;
using engine_test::Bundle;
using engine_test::Request;
using engine_test::SendRecorded;
using engine_test::Text;
using test_support::PumpPending;
using test_support::PumpUntil;

// Each test gets its own temporary bundle and a fresh 200x100 controller running the echo
// application.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = std::make_unique<flutter::FlutterViewController>(
        200, 100, flutter::DartProject(bundle_.folder().wstring()));
    ASSERT_NE(controller_->view(), nullptr);
  }

  flutter::BinaryMessenger* messenger() { return controller_->engine()->messenger(); }

  Bundle bundle_;
  std::unique_ptr<flutter::FlutterViewController> controller_;
};

// Sends are asynchronous: nothing is answered before the loop is pumped.
TEST_F(EngineTest, HostMessagesReachTheAppLaterAndRepliesComeInOrder) {
  auto replies = std::make_shared<std::vector<std::string>>();
  SendRecorded(messenger(), "echo", "one", replies);
  SendRecorded(messenger(), "nobody", "lost", replies);
  SendRecorded(messenger(), "echo", "three", replies);
  EXPECT_TRUE(replies->empty());

  ASSERT_TRUE(PumpUntil([&replies] { return replies->size() == 3; }));
  // The unhandled "nobody" channel still gets an answer, with no data, which Text turns into an
  // empty string, and it keeps its place between the other two.
  EXPECT_EQ(*replies, (std::vector<std::string>{"one", "", "three"}));
}

// The echo application passes "echo.relay" back to the host, whose handler answers it; the answers
// return in the order the messages were sent.
TEST_F(EngineTest, AppMessagesReachTheHostLaterAndItsAnswerGoesBack) {
  std::vector<std::string> received;
  messenger()->SetMessageHandler(
      "echo.relay", [&received](const uint8_t* data, size_t size, flutter::BinaryReply reply) {
        received.push_back(Text(data, size));
        const std::string answer = "host:" + received.back();
        reply(AsBytes(answer), answer.size());
      });
  auto replies = std::make_shared<std::vector<std::string>>();
  SendRecorded(messenger(), "echo.relay", "a", replies);
  SendRecorded(messenger(), "echo.relay", "b", replies);
  EXPECT_TRUE(received.empty());

  ASSERT_TRUE(PumpUntil([&replies] { return replies->size() == 2; }));
  EXPECT_EQ(received, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*replies, (std::vector<std::string>{"host:a", "host:b"}));

  messenger()->SetMessageHandler("echo.relay", nullptr);
  // With the handler removed, the relayed message gets an empty answer and the old handler is not
  // called.
  EXPECT_EQ(Request(messenger(), "echo.relay", "c"), "");
  EXPECT_EQ(received.size(), 2u);
}

// The reply callback is held beyond the controller's life and then used twice, once with data and
// once with null.
TEST_F(EngineTest, AnswersAfterTheControllerIsGoneAreDropped) {
  std::optional<flutter::BinaryReply> held;
  messenger()->SetMessageHandler(
      "echo.relay",
      [&held](const uint8_t*, size_t, flutter::BinaryReply reply) { held = std::move(reply); });
  auto replies = std::make_shared<std::vector<std::string>>();
  SendRecorded(messenger(), "echo.relay", "late", replies);
  ASSERT_TRUE(PumpUntil([&held] { return held.has_value(); }));

  controller_.reset();
  (*held)(AsBytes("late"), 4);
  (*held)(nullptr, 0);
  // Pumps the queue so that any late delivery would already have shown up in replies.
  PumpPending();
  EXPECT_TRUE(replies->empty());
}

// The echo application counts reloads: two calls give "2".
TEST_F(EngineTest, CountsFontReloads) {
  controller_->engine()->ReloadSystemFonts();
  controller_->engine()->ReloadSystemFonts();
  EXPECT_EQ(Request(messenger(), "echo.fonts"), "2");
}

TEST_F(EngineTest, ForceRedrawPaintsAFrameAndRunsTheNextFrameCallback) {
  bool first = false;
  controller_->engine()->SetNextFrameCallback([&first] { first = true; });
  // The first callback waits for the initial frame; the pending work is then drained so that the
  // frame count below is settled.
  ASSERT_TRUE(PumpUntil([&first] { return first; }));
  PumpPending();
  const std::string frames = Request(messenger(), "echo.frames");

  bool next = false;
  controller_->engine()->SetNextFrameCallback([&next] { next = true; });
  controller_->ForceRedraw();
  ASSERT_TRUE(PumpUntil([&next] { return next; }));
  // The forced redraw adds exactly one frame to the count.
  EXPECT_EQ(Request(messenger(), "echo.frames"), std::to_string(std::stoi(frames) + 1));
}

}  // namespace
