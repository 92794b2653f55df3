// The test plug-in: a method channel of its own, "tovarin_test", and a
// delegate for the application's top-level window.
//
//   "echo" ARGS     answers {"echo": ARGS, "view": whether the registrar has a view,
//                   "bundled": the bundled library's answer (42)}
//   "seen"          answers how many kPluginMessage the delegate took
//   "wouldTake"     answers how many WM_CLOSE and tray callbacks reached the delegate,
//                   which it would take; the host's parts take them first
//
// The delegate answers kPluginMessage with kPluginAnswer. Going (when the
// engine goes), the plug-in writes "tovarin_test: plugin destroyed" to
// standard error and sends "goingAway" on its channel, which the engine drops.
#ifndef TOVARIN_TEST_PLUGIN_H_
#define TOVARIN_TEST_PLUGIN_H_

#include <flutter/encodable_value.h>
#include <flutter/method_channel.h>
#include <flutter/plugin_registrar_windows.h>
#include <windows.h>

#include <memory>

namespace tovarin_test {

constexpr UINT kPluginMessage = WM_APP + 0x77;
constexpr LRESULT kPluginAnswer = 0x7E57;

class TovarinTestPlugin : public flutter::Plugin {
 public:
  explicit TovarinTestPlugin(flutter::PluginRegistrarWindows* registrar);
  ~TovarinTestPlugin() override;

  TovarinTestPlugin(const TovarinTestPlugin&) = delete;
  TovarinTestPlugin& operator=(const TovarinTestPlugin&) = delete;

 private:
  void HandleMethodCall(const flutter::MethodCall<flutter::EncodableValue>& call,
                        std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result);

  flutter::PluginRegistrarWindows* registrar_;
  flutter::MethodChannel<flutter::EncodableValue> channel_;
  // A handler on the host's own channel, which the host's replaces.
  flutter::MethodChannel<flutter::EncodableValue> desktop_channel_;
  int delegate_id_ = 0;
  int seen_ = 0;
  int would_take_ = 0;
};

}  // namespace tovarin_test

#endif  // TOVARIN_TEST_PLUGIN_H_
