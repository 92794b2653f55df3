#include "bridge/desktop_bridge.h"

#include <flutter/standard_method_codec.h>

#include "runner/instance.h"

namespace {

constexpr char kChannelName[] = "app/desktop";

}  // namespace

DesktopBridge::DesktopBridge(flutter::BinaryMessenger* messenger, HWND window, uint64_t instance_id)
    : window_(window),
      taskbar_created_message_(::RegisterWindowMessageW(L"TaskbarCreated")),
      activate_message_(::RegisterWindowMessageW(kActivateMessageName)),
      instance_id_(instance_id) {
  channel_ = std::make_unique<flutter::MethodChannel<flutter::EncodableValue>>(
      messenger, kChannelName, &flutter::StandardMethodCodec::GetInstance());
  channel_->SetMethodCallHandler(
      [this](const flutter::MethodCall<flutter::EncodableValue>& call,
             std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result) {
        HandleMethodCall(call, std::move(result));
      });
}

DesktopBridge::~DesktopBridge() {
  // The messenger outlives the bridge; no call may reach it once it is gone.
  channel_->SetMethodCallHandler(nullptr);
  RemoveTrayIcon();
  icon_.reset();
}

void DesktopBridge::BringToFront() {
  // ShowWindow answers the previous visibility, not success; nothing to act on.
  if (::IsIconic(window_)) {
    (void)::ShowWindow(window_, SW_RESTORE);
  } else {
    (void)::ShowWindow(window_, SW_SHOW);
  }
  (void)::SetForegroundWindow(window_);
}
