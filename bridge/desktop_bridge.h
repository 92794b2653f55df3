// The host's end of the "app/desktop" channel: the only part that knows the
// channel's wire format. It answers the application's method calls by driving
// the window, the tray icon, the updater and the services, and turns what the
// window's parts report into events.
#ifndef BRIDGE_DESKTOP_BRIDGE_H_
#define BRIDGE_DESKTOP_BRIDGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_channel.h>
#include <flutter/method_result.h>

#include "bridge/desktop_events.h"
#include "bridge/desktop_window.h"
#include "common/modal_loops.h"
#include "tray/tray_icon.h"
#include "update/update_events.h"
#include "update/updater.h"

class DesktopBridge : public TrayListener, public DesktopEvents, public UpdateListener {
 public:
  // `messenger`, `window`, `tray`, `modal_loops` and `updater` outlive the
  // bridge; `instance_id` names the log and the crash dumps that are this
  // instance's.
  DesktopBridge(flutter::BinaryMessenger* messenger,
                DesktopWindow& window,
                TrayIcon& tray,
                ModalLoops& modal_loops,
                uint64_t instance_id,
                Updater& updater);
  // Stops the updater's work and answers the calls that wait for it.
  ~DesktopBridge();

  DesktopBridge(const DesktopBridge&) = delete;
  DesktopBridge& operator=(const DesktopBridge&) = delete;

  // Answers one call of the application exactly once: before returning, but
  // for the update's checks and downloads, which are answered when they end.
  void HandleMethodCall(const flutter::MethodCall<flutter::EncodableValue>& call,
                        std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result);

  // TrayListener:
  void OnTrayClicked() override;
  void OnTrayMenuChosen(int32_t id) override;

  // DesktopEvents:
  void OnCloseRequested() override;
  void OnShown() override;
  void OnSecondInstance(const HandOver& hand_over) override;
  void OnSessionEnding(SessionEndReason reason) override;
  void OnPowerChange(PowerChange change) override;
  void OnSessionLock(SessionLock lock) override;
  void OnFirstFrame() override;

  // UpdateListener:
  void OnUpdateEvent(UpdateEvent event) override;

  // Removes what earlier runs left behind: downloads and parts of crash
  // dumps past their age. Housekeeping that waits until the start is over;
  // nothing after "quit".
  void RemoveLeftovers();

 private:
  using Result = flutter::MethodResult<flutter::EncodableValue>;
  struct Method;
  static const Method* FindMethod(const std::string& name);

  // Every handler has the same shape so that the method table can hold it;
  // the table has already checked the kind of `arguments`.
  void HandleSetTray(const flutter::EncodableValue* arguments, Result& result);
  void HandleNotify(const flutter::EncodableValue* arguments, Result& result);
  void HandleSetAutostart(const flutter::EncodableValue* arguments, Result& result);
  void HandleGetAutostart(const flutter::EncodableValue* arguments, Result& result);
  void HandleOpenUrl(const flutter::EncodableValue* arguments, Result& result);
  void HandlePickProgram(const flutter::EncodableValue* arguments, Result& result);
  void HandleShow(const flutter::EncodableValue* arguments, Result& result);
  void HandleHide(const flutter::EncodableValue* arguments, Result& result);
  void HandleQuit(const flutter::EncodableValue* arguments, Result& result);
  void HandleGetDiagnostics(const flutter::EncodableValue* arguments, Result& result);
  // The update's methods (bridge/update_methods.cpp). A check and a download
  // keep their result until the updater reports their end.
  void HandleCheckForUpdate(const flutter::EncodableValue* arguments,
                            std::unique_ptr<Result> result);
  void HandleDownloadUpdate(const flutter::EncodableValue* arguments,
                            std::unique_ptr<Result> result);
  void HandleCancelUpdate(const flutter::EncodableValue* arguments, Result& result);
  void HandleInstallUpdate(const flutter::EncodableValue* arguments, Result& result);

  // The body of "quit", also of an "installUpdate" that started the
  // installer: from here on nothing new starts, no event is sent, and the
  // window is asked to close. Answers `result` before the close is asked.
  void Quit(Result& result);

  // Cancels the updater's work, waits for its worker and answers every call
  // still waiting: the ones cut short with "cancelled".
  void EndUpdates();

  // Fire and forget: no reply is awaited. Nothing is sent once the
  // application has quit.
  void SendEvent(const std::string& name,
                 std::unique_ptr<flutter::EncodableValue> arguments = nullptr);

  DesktopWindow& window_;
  TrayIcon& tray_;
  ModalLoops& modal_loops_;
  uint64_t instance_id_;
  Updater& updater_;
  // The checks and downloads not yet answered, by the updater's job.
  std::map<UpdateJobId, std::unique_ptr<Result>> pending_updates_;
  std::unique_ptr<flutter::MethodChannel<flutter::EncodableValue>> channel_;
  bool quit_ = false;
};

#endif  // BRIDGE_DESKTOP_BRIDGE_H_
