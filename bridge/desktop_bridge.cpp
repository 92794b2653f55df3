#include "bridge/desktop_bridge.h"

#include <flutter/standard_method_codec.h>

#include "common/activation.h"

namespace {

constexpr char kChannelName[] = "app/desktop";
constexpr wchar_t kTaskbarCreatedMessageName[] = L"TaskbarCreated";

}  // namespace

DesktopBridge::DesktopBridge(flutter::BinaryMessenger* messenger, HWND window, uint64_t instance_id)
    : window_(window),
      channel_(std::make_unique<flutter::MethodChannel<flutter::EncodableValue>>(
          messenger,
          kChannelName,
          &flutter::StandardMethodCodec::GetInstance())),
      tray_(window),
      // A failed registration gives 0, which the hook never matches.
      taskbar_created_message_(::RegisterWindowMessageW(kTaskbarCreatedMessageName)),
      activate_message_(RegisterActivationMessage()),
      instance_id_(instance_id) {
  channel_->SetMethodCallHandler(
      [this](const flutter::MethodCall<flutter::EncodableValue>& call,
             std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result) {
        HandleMethodCall(call, std::move(result));
      });
}

DesktopBridge::~DesktopBridge() {
  // The messenger outlives the bridge; no call may reach it once it is gone.
  channel_->SetMethodCallHandler(nullptr);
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
