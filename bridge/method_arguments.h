// What the methods of the "app/desktop" channel other than "setTray" read
// from their arguments (bridge/tray_arguments.h has that one).
// Missing entries and entries of another kind take their defaults; they are
// never errors.
#ifndef BRIDGE_METHOD_ARGUMENTS_H_
#define BRIDGE_METHOD_ARGUMENTS_H_

#include <optional>
#include <string>

#include <flutter/encodable_value.h>

struct NotifyArguments {
  std::wstring title;
  std::wstring body;
};
NotifyArguments ReadNotifyArguments(const flutter::EncodableMap& map);

struct AutostartArguments {
  bool enabled = false;
  std::wstring command;
};
AutostartArguments ReadAutostartArguments(const flutter::EncodableMap& map);

struct PickProgramArguments {
  std::wstring title;
  std::wstring label;
};
// Empty (no dialog at all) unless the arguments are a map.
std::optional<PickProgramArguments> ReadPickProgramArguments(
    const flutter::EncodableValue* arguments);

#endif  // BRIDGE_METHOD_ARGUMENTS_H_
