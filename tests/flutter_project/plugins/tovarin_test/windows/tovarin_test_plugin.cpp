/*
 * Implements the test plug-in. The constructor sets a handler on the plug-in's own channel, a
 * handler on the app/desktop channel that always answers with an error, and a top-level window
 * delegate that counts messages. The counters seen_ and would_take_ are shared between that
 * delegate and HandleMethodCall, which reports them. The destructor removes the delegate, sends
 * goingAway and writes one line to standard error.
 */
#include "tovarin_test_plugin.h"

#include <flutter/standard_method_codec.h>

#include <optional>
#include <string>
#include <utility>

#include "bundled/tovarin_test_bundled.h"

namespace tovarin_test {

namespace {

constexpr UINT kTrayCallbackMessage = WM_APP + 1;

}  // namespace

TovarinTestPlugin::TovarinTestPlugin(flutter::PluginRegistrarWindows* registrar)
    : registrar_(registrar),
      channel_(registrar->messenger(),
               "tovarin_test",
               &flutter::StandardMethodCodec::GetInstance()),
      desktop_channel_(registrar->messenger(),
                       "app/desktop",
                       &flutter::StandardMethodCodec::GetInstance()) {
  channel_.SetMethodCallHandler(
      [this](const auto& call, auto result) { HandleMethodCall(call, std::move(result)); });
  desktop_channel_.SetMethodCallHandler([](const auto&, auto result) {
    result->Error("plugin", "the plug-in answered the host's channel");
  });
  // Returning a value handles the message with that result; nullopt lets other handlers process
  // it.
  delegate_id_ = registrar->RegisterTopLevelWindowProcDelegate(
      [this](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == kPluginMessage) {
          ++seen_;
          return kPluginAnswer;
        }
        // Counted and answered with 0 whenever they reach this delegate.
        if (message == WM_CLOSE || message == kTrayCallbackMessage) {
          ++would_take_;
          return 0;
        }
        return std::nullopt;
      });
}

TovarinTestPlugin::~TovarinTestPlugin() {
  // The delegate captures this, so it is unregistered before the counters it touches are
  // destroyed.
  registrar_->UnregisterTopLevelWindowProcDelegate(delegate_id_);
  channel_.InvokeMethod("goingAway", nullptr);
  // sizeof(kLine) - 1 leaves out the terminating null, so 31 bytes are written.
  static const char kLine[] = "tovarin_test: plugin destroyed\n";
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof(kLine) - 1, &written, nullptr);
}

void TovarinTestPlugin::HandleMethodCall(
    const flutter::MethodCall<flutter::EncodableValue>& call,
    std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result) {
  const std::string& method = call.method_name();
  if (method == "echo") {
    flutter::EncodableMap answer;
    // A call with no arguments echoes null rather than leaving the key out.
    answer[flutter::EncodableValue("echo")] =
        call.arguments() != nullptr ? *call.arguments() : flutter::EncodableValue();
    answer[flutter::EncodableValue("view")] =
        flutter::EncodableValue(registrar_->GetView() != nullptr);
    answer[flutter::EncodableValue("bundled")] =
        flutter::EncodableValue(TovarinTestBundledAnswer());
    result->Success(flutter::EncodableValue(std::move(answer)));
  } else if (method == "seen") {
    result->Success(flutter::EncodableValue(seen_));
  } else if (method == "wouldTake") {
    result->Success(flutter::EncodableValue(would_take_));
  } else {
    result->NotImplemented();
  }
}

}  // namespace tovarin_test
