// Shared pieces of the bridge tests: a real hidden top-level window that
// offers its messages to the desktop parts first (as the host window does),
// and a fixture joining it to the parts with their bridge on the fake
// messenger.
#ifndef TESTS_UNIT_BRIDGE_TEST_SUPPORT_H_
#define TESTS_UNIT_BRIDGE_TEST_SUPPORT_H_

#include <windows.h>

#include <flutter/encodable_value.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/modal_loops.h"
#include "common/unique_handle.h"
#include "fake_messenger.h"
#include "message_pump.h"
#include "runner/desktop_parts.h"

namespace bridge_test {

inline constexpr char kChannel[] = "app/desktop";
inline constexpr uint64_t kInstanceId = 0x5eed1234;

using test_support::DecodeReply;
using test_support::EncodeCall;
using test_support::FakeMessenger;
using test_support::PumpPending;
using test_support::Reply;

// One event the host sent, decoded.
struct Event {
  std::string channel;
  std::string name;
  std::optional<flutter::EncodableValue> argument;  // empty when none was on the wire
  bool expects_reply = false;
};

inline std::vector<Event> DecodeEvents(const FakeMessenger& messenger) {
  std::vector<Event> events;
  for (const FakeMessenger::Sent& sent : messenger.sent()) {
    Event event{sent.channel, "<undecodable>", std::nullopt, static_cast<bool>(sent.reply)};
    if (auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(sent.message)) {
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

// A hidden top-level window whose procedure offers every message to the
// attached parts before the default handling.
class HookedWindow {
 public:
  explicit HookedWindow(DWORD style = WS_OVERLAPPEDWINDOW, DWORD ex_style = 0) {
    window_.reset(::CreateWindowExW(ex_style, ClassName(), L"Bridge test", style, 10, 10, 900, 700,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this));
  }
  ~HookedWindow() {
    parts_ = nullptr;
    if (!::IsWindow(window_.get())) {
      // Already destroyed by its own close handling.
      (void)window_.release();
    }
  }
  HookedWindow(const HookedWindow&) = delete;
  HookedWindow& operator=(const HookedWindow&) = delete;

  HWND hwnd() const { return window_.get(); }
  void set_parts(DesktopParts* parts) { parts_ = parts; }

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
    if (self != nullptr && self->parts_ != nullptr) {
      if (const std::optional<LRESULT> handled =
              self->parts_->HandleWindowMessage(message, wparam, lparam)) {
        return *handled;
      }
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  UniqueHwnd window_;
  DesktopParts* parts_ = nullptr;
};

// The parts with their bridge on the fake messenger, attached to a real
// hidden window. Unlike the host's window, this one closes at once when a
// close gets past the parts, modal loop or not.
class BridgeTest : public ::testing::Test {
 protected:
  explicit BridgeTest(DWORD style = WS_OVERLAPPEDWINDOW, DWORD ex_style = 0)
      : window_(style, ex_style),
        parts_(std::make_unique<DesktopParts>(window_.hwnd(),
                                              &messenger_,
                                              kInstanceId,
                                              modal_loops_,
                                              std::nullopt,
                                              std::vector<std::string>())) {
    window_.set_parts(parts_.get());
  }
  ~BridgeTest() override {
    window_.set_parts(nullptr);
    parts_.reset();
  }

  struct Outcome {
    size_t reply_count = 0;
    Reply reply;
  };

  Outcome Call(const std::string& method,
               const std::optional<flutter::EncodableValue>& arguments = std::nullopt) {
    const std::shared_ptr<test_support::Replies> replies =
        messenger_.Deliver(kChannel, EncodeCall(method, arguments));
    Outcome outcome;
    outcome.reply_count = replies->count();
    if (replies->count() != 0) {
      outcome.reply = DecodeReply(replies->received.front());
    }
    return outcome;
  }

  HWND hwnd() const { return window_.hwnd(); }

  // The events sent so far, decoded, from the `first`th on.
  std::vector<Event> EventsFrom(size_t first) const {
    std::vector<Event> events = DecodeEvents(messenger_);
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(first));
    return events;
  }

  FakeMessenger messenger_;
  ModalLoops modal_loops_;
  HookedWindow window_;
  std::unique_ptr<DesktopParts> parts_;
};

}  // namespace bridge_test

#endif  // TESTS_UNIT_BRIDGE_TEST_SUPPORT_H_
