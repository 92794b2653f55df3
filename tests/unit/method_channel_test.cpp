/*
 * Drives a MethodChannel over a fake messenger with the standard codec and checks both directions:
 * the bytes that go on the wire and the text printed to standard error. Incoming calls are handed
 * to the messenger as raw bytes, and the handler's answer is read back as the recorded reply.
 * Outgoing calls are read from the messenger's sent list, and their reply callbacks are invoked by
 * hand. Each case captures cerr around the step under test. That makes the channel's diagnostics
 * on duplicate, missing, undecodable or unencodable results part of what is checked.
 */
#include <flutter/encodable_value.h>
#include <flutter/engine_method_result.h>
#include <flutter/method_call.h>
#include <flutter/method_channel.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cerr_capture.h"
#include "fake_messenger.h"
#include "wire_bytes.h"

namespace {

using flutter::BinaryReply;
using flutter::CustomEncodableValue;
using flutter::EncodableMap;
using flutter::EncodableValue;
using flutter::MethodCall;
using flutter::MethodChannel;
using flutter::MethodResult;
using flutter::MethodResultFunctions;
using flutter::ReplyManager;
using flutter::StandardMethodCodec;
using test_support::EncodeCall;
using test_support::FakeMessenger;
using test_support::Replies;

// The expected diagnostics below spell this name out literally, so changing it means changing
// those texts too.
constexpr char kChannel[] = "app/desktop";
// Printed whole, with its newline, once for every answer after the first. The texts are compared
// exactly, so any change in wording fails the tests.
constexpr char kDuplicateResult[] =
    "Error: Only one of Success, Error, or NotImplemented can be called, and it can be called "
    "exactly once. Ignoring duplicate result.\n";
// Printed when a result or a reply manager is destroyed without ever having answered.
constexpr char kUnanswered[] = "Warning: Failed to respond to a message. This is a memory leak.\n";

class MethodChannelTest : public ::testing::Test {
 protected:
  // Declared before the channel, so it is built first and destroyed last; the channel keeps its
  // address for its whole life.
  FakeMessenger messenger_;
  MethodChannel<> channel_{&messenger_, kChannel, &StandardMethodCodec::GetInstance()};
};

TEST_F(MethodChannelTest, HandlerReceivesTheDecodedCall) {
  std::string name;
  std::unique_ptr<EncodableValue> arguments;
  // The call is passed by reference, so the handler copies out the name and arguments before it
  // returns.
  channel_.SetMethodCallHandler(
      [&](const MethodCall<>& call, std::unique_ptr<MethodResult<>> result) {
        name = call.method_name();
        if (call.arguments()) {
          arguments = std::make_unique<EncodableValue>(*call.arguments());
        }
        result->Success();
      });
  const EncodableMap map{{EncodableValue("url"), EncodableValue("https://example.com")}};

  // EncodeCall builds the codec's bytes for a call, so the handler sees what a real delivery would
  // carry.
  messenger_.Deliver(kChannel, EncodeCall("openUrl", EncodableValue(map)));
  EXPECT_EQ(name, "openUrl");
  ASSERT_NE(arguments, nullptr);
  EXPECT_EQ(*arguments, EncodableValue(map));

  // A call that carries no arguments reaches the handler with null ones.
  arguments.reset();
  // Only the method name is encoded here, with no bytes after it for arguments. The handler still
  // gets a value that holds null, not a null pointer.
  messenger_.Deliver(kChannel, Concat({{7, 4}, Ascii("hide")}));
  EXPECT_EQ(name, "hide");
  ASSERT_NE(arguments, nullptr);
  EXPECT_TRUE(arguments->IsNull());
}

TEST_F(MethodChannelTest, EachAnswerBecomesItsReply) {
  struct AnswerCase {
    const char* name;
    std::function<void(MethodResult<>&)> answer;
    Bytes reply;
  };
  // Each expected reply follows the standard codec's envelope. A leading 0 is followed by the
  // success value. A leading 1 is followed by code, message and details, so the trailing 0 in the
  // plain error case is null details. Not implemented is no bytes at all.
  const AnswerCase cases[] = {
      {"success with a value", [](MethodResult<>& r) { r.Success(EncodableValue(true)); }, {0, 1}},
      {"success without a value", [](MethodResult<>& r) { r.Success(); }, {0, 0}},
      {"error", [](MethodResult<>& r) { r.Error("bad_args", "x"); },
       Concat({{1, 7, 8}, Ascii("bad_args"), {7, 1, 'x', 0}})},
      {"error with details",
       [](MethodResult<>& r) { r.Error("e", "m", EncodableValue(2)); },
       {1, 7, 1, 'e', 7, 1, 'm', 3, 2, 0, 0, 0}},
      {"not implemented", [](MethodResult<>& r) { r.NotImplemented(); }, {}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    channel_.SetMethodCallHandler(
        [&c](const MethodCall<>&, std::unique_ptr<MethodResult<>> result) { c.answer(*result); });
    CerrCapture cerr;
    std::shared_ptr<Replies> reply =
        messenger_.Deliver(kChannel, EncodeCall("show", EncodableValue()));
    // One reply and an empty cerr show that a single answer is sent silently, whatever its kind.
    EXPECT_EQ(reply->count(), 1);
    EXPECT_EQ(reply->last(), c.reply);
    EXPECT_EQ(cerr.text(), "");
  }
}

TEST_F(MethodChannelTest, ResultKeptPastTheHandlerAnswersLater) {
  std::unique_ptr<MethodResult<>> kept;
  channel_.SetMethodCallHandler([&](const MethodCall<>&, std::unique_ptr<MethodResult<>> result) {
    // Moving the result out keeps the call open after the handler returns. Nothing is sent until
    // Success is called on the kept object.
    kept = std::move(result);
  });
  std::shared_ptr<Replies> reply =
      messenger_.Deliver(kChannel, EncodeCall("pickProgram", EncodableValue()));
  EXPECT_EQ(reply->count(), 0);
  kept->Success(EncodableValue("C:\\x.exe"));
  EXPECT_EQ(reply->count(), 1);
  EXPECT_EQ(reply->last(), Concat({{0, 7, 8}, Ascii("C:\\x.exe")}));
}

TEST_F(MethodChannelTest, SecondAnswerIsDroppedWithADiagnostic) {
  channel_.SetMethodCallHandler([](const MethodCall<>&, std::unique_ptr<MethodResult<>> result) {
    result->Success();
    // Only the first answer is sent. Each of the two later ones is refused and prints its own
    // duplicate line, hence the text is expected twice.
    result->Error("late");
    result->NotImplemented();
  });
  CerrCapture cerr;
  std::shared_ptr<Replies> reply =
      messenger_.Deliver(kChannel, EncodeCall("quit", EncodableValue()));
  EXPECT_EQ(reply->count(), 1);
  EXPECT_EQ(reply->last(), (Bytes{0, 0}));
  EXPECT_EQ(cerr.text(), std::string(kDuplicateResult) + kDuplicateResult);
}

TEST_F(MethodChannelTest, UnansweredResultWarnsAndSendsNothing) {
  // The result is destroyed unanswered when the handler returns. That prints the leak warning and
  // sends no reply at all.
  channel_.SetMethodCallHandler([](const MethodCall<>&, std::unique_ptr<MethodResult<>>) {});
  CerrCapture cerr;
  std::shared_ptr<Replies> reply =
      messenger_.Deliver(kChannel, EncodeCall("notify", EncodableValue()));
  EXPECT_EQ(reply->count(), 0);
  EXPECT_EQ(cerr.text(), kUnanswered);
}

TEST_F(MethodChannelTest, UndecodableMessageIsAnsweredNotImplemented) {
  bool handled = false;
  channel_.SetMethodCallHandler([&](const MethodCall<>&, std::unique_ptr<MethodResult<>> result) {
    handled = true;
    result->Success();
  });
  CerrCapture cerr;
  // These bytes do not form a method call, so the handler is never reached. The channel itself
  // answers with an empty reply, that is, not implemented.
  std::shared_ptr<Replies> reply = messenger_.Deliver(kChannel, {3, 1, 0, 0, 0});
  EXPECT_FALSE(handled);
  EXPECT_EQ(reply->count(), 1);
  EXPECT_EQ(reply->last(), Bytes{});
  EXPECT_EQ(cerr.text(), "Unable to construct method call from message on channel app/desktop\n");
}

TEST_F(MethodChannelTest, UnencodableResultIsAnsweredNotImplemented) {
  channel_.SetMethodCallHandler([](const MethodCall<>&, std::unique_ptr<MethodResult<>> result) {
    // The standard codec cannot write a custom value, so encoding the success fails. The channel
    // falls back to an empty reply and prints why.
    result->Success(EncodableValue(CustomEncodableValue(1)));
  });
  CerrCapture cerr;
  std::shared_ptr<Replies> reply =
      messenger_.Deliver(kChannel, EncodeCall("show", EncodableValue()));
  EXPECT_EQ(reply->count(), 1);
  EXPECT_EQ(reply->last(), Bytes{});
  EXPECT_EQ(cerr.text(), "Error: Unable to encode the result; answering not implemented.\n");
}

TEST_F(MethodChannelTest, NullHandlerUnregistersTheChannel) {
  channel_.SetMethodCallHandler([](const MethodCall<>&, std::unique_ptr<MethodResult<>>) {});
  EXPECT_TRUE(messenger_.HasHandler(kChannel));
  // Passing nullptr removes the messenger's entry for the channel rather than installing a handler
  // that does nothing.
  channel_.SetMethodCallHandler(nullptr);
  EXPECT_FALSE(messenger_.HasHandler(kChannel));
}

TEST_F(MethodChannelTest, InvokeWithoutResultSendsWithoutReplyHandler) {
  // Without a result object, each call is sent with no reply callback, so no answer is ever waited
  // for.
  channel_.InvokeMethod("trayMenu", std::make_unique<EncodableValue>(3));
  channel_.InvokeMethod("shown", nullptr);
  ASSERT_EQ(messenger_.sent().size(), 2u);
  EXPECT_EQ(messenger_.sent()[0].channel, kChannel);
  EXPECT_EQ(messenger_.sent()[0].message, Concat({{7, 8}, Ascii("trayMenu"), {3, 3, 0, 0, 0}}));
  EXPECT_FALSE(messenger_.sent()[0].reply);
  // The trailing 0 is how the codec writes the null that missing arguments become.
  EXPECT_EQ(messenger_.sent()[1].message, Concat({{7, 5}, Ascii("shown"), {0}}));
  EXPECT_FALSE(messenger_.sent()[1].reply);
}

TEST_F(MethodChannelTest, InvokeWithResultDecodesTheReply) {
  struct ReplyCase {
    const char* name;
    Bytes reply;
    std::string outcome;
    std::string diagnostic;
  };
  // An empty reply maps to not implemented. A reply the codec cannot read reaches none of the
  // three callbacks, so outcome stays empty and only the diagnostic shows.
  const ReplyCase cases[] = {
      {"success", {0, 3, 9, 0, 0, 0}, "success 9", ""},
      {"error", {1, 7, 1, 'e', 7, 1, 'm', 0}, "error e m", ""},
      {"empty", {}, "not implemented", ""},
      {"undecodable", {9}, "", "Unable to decode the reply on channel app/desktop\n"},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared each round so that index 0 is always this round's call.
    messenger_.sent().clear();
    std::string outcome;
    channel_.InvokeMethod(
        "closeRequested", nullptr,
        std::make_unique<MethodResultFunctions<>>(
            [&](const EncodableValue* result) {
              outcome = "success " + std::to_string(std::get<int32_t>(*result));
            },
            [&](const std::string& code, const std::string& message, const EncodableValue*) {
              outcome = "error " + code + " " + message;
            },
            [&] { outcome = "not implemented"; }));
    ASSERT_EQ(messenger_.sent().size(), 1u);
    ASSERT_TRUE(messenger_.sent()[0].reply);
    // Sending alone decides nothing; the outcome appears only when the reply callback below runs.
    EXPECT_EQ(outcome, "");
    CerrCapture cerr;
    // An empty reply is passed as a null pointer with size 0, and anything else as the vector's
    // data and size.
    messenger_.sent()[0].reply(c.reply.empty() ? nullptr : c.reply.data(), c.reply.size());
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(cerr.text(), c.diagnostic);
  }
}

TEST_F(MethodChannelTest, InvokeWithUnencodableArgumentsSendsNothing) {
  std::string error_code;
  CerrCapture cerr;
  // Encoding fails before anything is sent, so the messenger records nothing and the error
  // callback gets encode_failed. The null success and not-implemented callbacks are never reached.
  channel_.InvokeMethod("trayClicked", std::make_unique<EncodableValue>(CustomEncodableValue(1)),
                        std::make_unique<MethodResultFunctions<>>(
                            nullptr,
                            [&](const std::string& code, const std::string&,
                                const EncodableValue*) { error_code = code; },
                            nullptr));
  EXPECT_TRUE(messenger_.sent().empty());
  EXPECT_EQ(error_code, "encode_failed");
  EXPECT_EQ(cerr.text(), "Unable to encode method call trayClicked on channel app/desktop\n");
}

TEST_F(MethodChannelTest, ReplyManagerSendsOnceAndWarnsWhenNeverUsed) {
  int replies = 0;
  Bytes last;
  const BinaryReply reply = [&](const uint8_t* data, size_t size) {
    ++replies;
    last.assign(data, data + size);
  };
  CerrCapture cerr;
  {
    // The manager forwards only its first response. Both the second response and the null one are
    // refused with the same line, which gives the two duplicates checked below.
    ReplyManager manager(reply);
    const Bytes first{0, 0};
    const Bytes second{0, 1};
    manager.SendResponseData(&first);
    manager.SendResponseData(&second);
    manager.SendResponseData(nullptr);
  }
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(last, (Bytes{0, 0}));
  const std::string duplicate =
      "Error: Response can be set only once. Ignoring duplicate response.\n";
  EXPECT_EQ(cerr.text(), duplicate + duplicate);

  { ReplyManager unused(reply); }
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(cerr.text(), duplicate + duplicate + kUnanswered);
}

}  // namespace
