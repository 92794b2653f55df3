// What "setTray" reads from its arguments: the icon's settings and its menu
// tree. Missing entries and entries of another kind take their defaults;
// they are never errors. Text arrives as UTF-8 and is kept as UTF-16, any
// malformed byte replaced.
#ifndef BRIDGE_TRAY_ARGUMENTS_H_
#define BRIDGE_TRAY_ARGUMENTS_H_

#include <vector>

#include <flutter/encodable_value.h>

#include "tray/tray_settings.h"

// Every key left out resets its setting ("icon", "tooltip" and "rtl" to
// empty or false, "items" to no menu).
TraySettings ReadTraySettings(const flutter::EncodableMap& map);

// The item maps of `list` in order; elements that are not maps are skipped.
// Only exact alternatives count: an int64 "id", which a number beyond 32 bits
// arrives as, is no id at all.
std::vector<TrayMenuItem> ReadMenuItems(const flutter::EncodableList& list);

#endif  // BRIDGE_TRAY_ARGUMENTS_H_
