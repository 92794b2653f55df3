// "getAutostart": start at login as it stands, so that the application shows
// what Windows will do rather than what it last asked for.
#include <flutter/encodable_value.h>

#include "bridge/autostart.h"
#include "bridge/desktop_bridge.h"
#include "common/file_names.h"
#include "common/utf.h"

void DesktopBridge::HandleGetAutostart(const flutter::EncodableValue*, Result& result) {
  using flutter::EncodableMap;
  using flutter::EncodableValue;
  const AutostartState state = ReadAutostart(ExecutablePath());
  EncodableMap reply;
  reply.emplace(EncodableValue("enabled"), EncodableValue(state.enabled));
  reply.emplace(EncodableValue("command"),
                state.command ? EncodableValue(ToUtf8(*state.command)) : EncodableValue());
  reply.emplace(EncodableValue("ours"), EncodableValue(state.ours));
  reply.emplace(EncodableValue("approved"), EncodableValue(state.approved));
  result.Success(EncodableValue(std::move(reply)));
}
