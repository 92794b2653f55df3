// The host's end of the "app/desktop" channel: answers the application's
// method calls, owns the tray icon, hooks the main window's messages and
// sends the desktop events.
#ifndef BRIDGE_DESKTOP_BRIDGE_H_
#define BRIDGE_DESKTOP_BRIDGE_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_channel.h>
#include <flutter/method_result.h>

#include "tray/tray_icon.h"

struct HandOver;

class DesktopBridge {
 public:
  // `messenger` outlives the bridge; `window` is the main window.
  DesktopBridge(flutter::BinaryMessenger* messenger, HWND window, uint64_t instance_id);
  ~DesktopBridge();

  DesktopBridge(const DesktopBridge&) = delete;
  DesktopBridge& operator=(const DesktopBridge&) = delete;

  // Answers one call of the application, exactly once, before returning.
  void HandleMethodCall(const flutter::MethodCall<flutter::EncodableValue>& call,
                        std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result);

  // Offered every message of the main window first; a value means handled.
  std::optional<LRESULT> HandleWindowMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // Restores a minimised window, shows a hidden one, and activates it.
  void BringToFront();

  // Fire and forget: no reply is awaited.
  void SendEvent(const std::string& name,
                 std::unique_ptr<flutter::EncodableValue> arguments = nullptr);

  // A second start handed over its command line: "secondInstance", then the
  // window comes forward and "shown" follows.
  void HandleSecondInstance(const HandOver& hand_over);

 private:
  using Result = flutter::MethodResult<flutter::EncodableValue>;
  struct Method;
  static const Method* FindMethod(const std::string& name);

  // Every handler has the same shape so that the method table can hold it;
  // the table has already checked the kind of `arguments`.
  void HandleSetTray(const flutter::EncodableValue* arguments, Result& result);
  void HandleNotify(const flutter::EncodableValue* arguments, Result& result);
  void HandleSetAutostart(const flutter::EncodableValue* arguments, Result& result);
  void HandleOpenUrl(const flutter::EncodableValue* arguments, Result& result);
  void HandlePickProgram(const flutter::EncodableValue* arguments, Result& result);
  void HandleShow(const flutter::EncodableValue* arguments, Result& result);
  void HandleHide(const flutter::EncodableValue* arguments, Result& result);
  void HandleQuit(const flutter::EncodableValue* arguments, Result& result);

  void ApplyMinimumTrackSize(MINMAXINFO* info) const;
  void SendSessionEnding(LPARAM flags);
  // Runs the message loop until "quit" or the grace period is over.
  void FinishBeforeSessionEnds();
  void SendPowerEvent(WPARAM event);
  void HandleTrayCallback(UINT event);
  void ShowTrayMenu();

  HWND window_;
  std::unique_ptr<flutter::MethodChannel<flutter::EncodableValue>> channel_;
  bool quitting_ = false;
  // Declared after the channel so that it goes first: the icon leaves the
  // tray before anything else of the bridge is torn down.
  TrayIcon tray_;
  UINT taskbar_created_message_;
  UINT activate_message_;
  uint64_t instance_id_;
  // Expires with the bridge: a loop run from inside the bridge checks it
  // before touching the bridge again.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

#endif  // BRIDGE_DESKTOP_BRIDGE_H_
