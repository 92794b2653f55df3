#include "bridge/desktop_bridge.h"

void DesktopBridge::SendEvent(const std::string& name,
                              std::unique_ptr<flutter::EncodableValue> arguments) {
  // Without a result object no reply handler is registered, so whatever the
  // application answers is never decoded.
  channel_->InvokeMethod(name, std::move(arguments));
}
