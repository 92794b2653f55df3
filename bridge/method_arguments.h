// What each method of the "app/desktop" channel reads from its arguments.
// Missing entries and entries of another kind take their defaults; they are
// never errors.
#ifndef BRIDGE_METHOD_ARGUMENTS_H_
#define BRIDGE_METHOD_ARGUMENTS_H_

#include <optional>
#include <string>
#include <vector>

#include <flutter/encodable_value.h>

#include "tray/tray_icon.h"
#include "tray/tray_menu.h"

// "setTray": every key left out resets its setting ("icon", "tooltip" and
// "rtl" to empty or false, "items" to no menu).
TraySettings ReadTraySettings(const flutter::EncodableMap& map);

// The item maps of `list` in order; elements that are not maps are skipped.
// Only exact alternatives count: an int64 "id", which a number beyond 32 bits
// arrives as, is no id at all.
std::vector<TrayMenuItem> ReadMenuItems(const flutter::EncodableList& list);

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
