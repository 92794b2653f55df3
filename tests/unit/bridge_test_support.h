// Shared pieces of the bridge tests: an in-process stand-in for the engine's
// messenger, a real hidden top-level window that offers its messages to the
// bridge first (as the host window does), and a fixture joining the two.
#ifndef TESTS_UNIT_BRIDGE_TEST_SUPPORT_H_
#define TESTS_UNIT_BRIDGE_TEST_SUPPORT_H_

#include <windows.h>

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/desktop_bridge.h"
#include "common/unique_handle.h"

namespace bridge_test {

inline constexpr char kChannel[] = "app/desktop";
inline constexpr uint64_t kInstanceId = 0x5eed1234;

// Hands encoded calls to the channel's handler and keeps what the host sends.
class FakeMessenger : public flutter::BinaryMessenger {
 public:
  struct Message {
    std::string channel;
    std::vector<uint8_t> bytes;
    bool expects_reply;
  };

  void Send(const std::string& channel,
            const uint8_t* message,
            size_t message_size,
            flutter::BinaryReply reply) const override {
    sent_.push_back(
        {channel, std::vector<uint8_t>(message, message + message_size), static_cast<bool>(reply)});
  }

  void SetMessageHandler(const std::string& channel,
                         flutter::BinaryMessageHandler handler) override {
    if (handler) {
      handlers_[channel] = std::move(handler);
    } else {
      handlers_.erase(channel);
    }
  }

  bool HasHandler(const std::string& channel) const { return handlers_.count(channel) != 0; }

  // Every reply that arrived before the handler returned.
  std::vector<std::vector<uint8_t>> Deliver(const std::string& channel,
                                            const std::vector<uint8_t>& message) {
    auto replies = std::make_shared<std::vector<std::vector<uint8_t>>>();
    const auto found = handlers_.find(channel);
    if (found == handlers_.end()) {
      ADD_FAILURE() << "no handler on " << channel;
      return {};
    }
    const flutter::BinaryMessageHandler handler = found->second;
    handler(message.data(), message.size(), [replies](const uint8_t* reply, size_t size) {
      replies->emplace_back(reply, reply + size);
    });
    return *replies;
  }

  const std::vector<Message>& sent() const { return sent_; }

 private:
  mutable std::vector<Message> sent_;
  std::map<std::string, flutter::BinaryMessageHandler> handlers_;
};

// A decoded answer to one call.
struct Reply {
  enum class Kind { kUndecodable, kSuccess, kError, kNotImplemented };
  Kind kind = Kind::kUndecodable;
  flutter::EncodableValue value;
  std::string code;
  std::string message;
  bool has_details = false;
};

inline Reply DecodeReply(const std::vector<uint8_t>& envelope) {
  Reply reply;
  flutter::MethodResultFunctions<> result(
      [&reply](const flutter::EncodableValue* value) {
        reply.kind = Reply::Kind::kSuccess;
        if (value != nullptr) {
          reply.value = *value;
        }
      },
      [&reply](const std::string& code, const std::string& message,
               const flutter::EncodableValue* details) {
        reply.kind = Reply::Kind::kError;
        reply.code = code;
        reply.message = message;
        reply.has_details = details != nullptr && !details->IsNull();
      },
      [&reply] { reply.kind = Reply::Kind::kNotImplemented; });
  flutter::StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(
      envelope.data(), envelope.size(), &result);
  return reply;
}

// A call as the engine delivers it. `arguments` empty means the call carries
// none at all (the encoding stops right after the name), unlike a null value.
inline std::vector<uint8_t> EncodeCall(const std::string& method,
                                       const std::optional<flutter::EncodableValue>& arguments) {
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  if (arguments) {
    flutter::MethodCall<> call(method, std::make_unique<flutter::EncodableValue>(*arguments));
    return *codec.EncodeMethodCall(call);
  }
  flutter::MethodCall<> call(method, std::make_unique<flutter::EncodableValue>());
  std::vector<uint8_t> bytes = *codec.EncodeMethodCall(call);
  bytes.pop_back();  // the null value's one-byte tag
  return bytes;
}

// One event the host sent, decoded.
struct Event {
  std::string channel;
  std::string name;
  std::optional<flutter::EncodableValue> argument;  // empty when none was on the wire
  bool expects_reply = false;
};

inline std::vector<Event> DecodeEvents(const FakeMessenger& messenger) {
  std::vector<Event> events;
  for (const FakeMessenger::Message& sent : messenger.sent()) {
    Event event{sent.channel, "<undecodable>", std::nullopt, sent.expects_reply};
    if (auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(sent.bytes)) {
      event.name = call->method_name();
      if (call->arguments() != nullptr) {
        event.argument = *call->arguments();
      }
    }
    events.push_back(std::move(event));
  }
  return events;
}

inline std::vector<std::string> EventNames(const FakeMessenger& messenger) {
  std::vector<std::string> names;
  for (const Event& event : DecodeEvents(messenger)) {
    names.push_back(event.name);
  }
  return names;
}

inline void PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// A hidden top-level window whose procedure offers every message to the
// attached bridge before the default handling.
class HookedWindow {
 public:
  explicit HookedWindow(DWORD style = WS_OVERLAPPEDWINDOW, DWORD ex_style = 0) {
    window_.reset(::CreateWindowExW(ex_style, ClassName(), L"Bridge test", style, 10, 10, 900, 700,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this));
  }
  ~HookedWindow() {
    bridge_ = nullptr;
    if (!::IsWindow(window_.get())) {
      // Already destroyed by its own close handling.
      (void)window_.release();
    }
  }
  HookedWindow(const HookedWindow&) = delete;
  HookedWindow& operator=(const HookedWindow&) = delete;

  HWND hwnd() const { return window_.get(); }
  void set_bridge(DesktopBridge* bridge) { bridge_ = bridge; }

 private:
  static const wchar_t* ClassName() {
    static const ATOM atom = [] {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof(window_class);
      window_class.lpfnWndProc = &HookedWindow::Procedure;
      window_class.hInstance = ::GetModuleHandleW(nullptr);
      window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      window_class.lpszClassName = L"TovarinBridgeTestWindow";
      return ::RegisterClassExW(&window_class);
    }();
    return atom != 0 ? L"TovarinBridgeTestWindow" : nullptr;
  }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HookedWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && self->bridge_ != nullptr) {
      if (const std::optional<LRESULT> handled =
              self->bridge_->HandleWindowMessage(message, wparam, lparam)) {
        return *handled;
      }
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  UniqueHwnd window_;
  DesktopBridge* bridge_ = nullptr;
};

// A bridge on the fake messenger, attached to a real hidden window.
class BridgeTest : public ::testing::Test {
 protected:
  explicit BridgeTest(DWORD style = WS_OVERLAPPEDWINDOW, DWORD ex_style = 0)
      : window_(style, ex_style),
        bridge_(std::make_unique<DesktopBridge>(&messenger_, window_.hwnd(), kInstanceId)) {
    window_.set_bridge(bridge_.get());
  }
  ~BridgeTest() override {
    window_.set_bridge(nullptr);
    bridge_.reset();
  }

  struct Outcome {
    size_t reply_count = 0;
    Reply reply;
  };

  Outcome Call(const std::string& method,
               const std::optional<flutter::EncodableValue>& arguments = std::nullopt) {
    const std::vector<std::vector<uint8_t>> replies =
        messenger_.Deliver(kChannel, EncodeCall(method, arguments));
    Outcome outcome;
    outcome.reply_count = replies.size();
    if (!replies.empty()) {
      outcome.reply = DecodeReply(replies.front());
    }
    return outcome;
  }

  HWND hwnd() const { return window_.hwnd(); }

  FakeMessenger messenger_;
  HookedWindow window_;
  std::unique_ptr<DesktopBridge> bridge_;
};

}  // namespace bridge_test

#endif  // TESTS_UNIT_BRIDGE_TEST_SUPPORT_H_
