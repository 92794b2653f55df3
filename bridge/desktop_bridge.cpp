#include "bridge/desktop_bridge.h"

#include <flutter/standard_method_codec.h>

#include <utility>

namespace {

constexpr char kChannelName[] = "app/desktop";

}  // namespace

DesktopBridge::DesktopBridge(flutter::BinaryMessenger* messenger,
                             DesktopWindow& window,
                             TrayIcon& tray,
                             ModalLoops& modal_loops,
                             uint64_t instance_id,
                             Updater& updater)
    : window_(window),
      tray_(tray),
      modal_loops_(modal_loops),
      instance_id_(instance_id),
      updater_(updater),
      channel_(std::make_unique<flutter::MethodChannel<flutter::EncodableValue>>(
          messenger,
          kChannelName,
          &flutter::StandardMethodCodec::GetInstance())) {
  channel_->SetMethodCallHandler(
      [this](const flutter::MethodCall<flutter::EncodableValue>& call,
             std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result) {
        HandleMethodCall(call, std::move(result));
      });
}

DesktopBridge::~DesktopBridge() {
  // The window is going: nothing more is the application's concern but the
  // answers it waits for.
  quit_ = true;
  EndUpdates();
  // The messenger outlives the bridge; no call may reach it once it is gone.
  channel_->SetMethodCallHandler(nullptr);
}
