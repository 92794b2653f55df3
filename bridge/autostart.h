// Start at login: one value under the user's Run key.
#ifndef BRIDGE_AUTOSTART_H_
#define BRIDGE_AUTOSTART_H_

#include <string>

#include "common/frozen_names.h"

inline constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes `command` exactly as given when `enabled` and not empty; otherwise
// removes the value. Registry failures are only logged.
void SetAutostart(bool enabled, const std::wstring& command);

#endif  // BRIDGE_AUTOSTART_H_
