// The tray icon's GUID: the shell remembers by it whether the user wants the
// icon shown on the taskbar, so it stays the same across restarts and
// upgrades in place, and differs for another install folder or another data
// directory.
#ifndef TRAY_TRAY_ICON_GUID_H_
#define TRAY_TRAY_ICON_GUID_H_

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The name-based (SHA-1, version 5) UUID of `name` in the namespace whose
// bytes are `space`, in the UUID's byte order.
GUID NameBasedGuid(const uint8_t (&space)[16], const std::vector<uint8_t>& name);

// The name the tray icon's GUID is formed from: the UTF-16LE units of the
// executable's full path upper-cased as the file system compares names, a
// '|', and the instance id in decimal.
std::vector<uint8_t> TrayIconGuidName(const std::wstring& executable_path, uint64_t instance_id);

// The GUID of the tray icon of the executable at `executable_path` running
// for `instance_id`; none without a path.
std::optional<GUID> TrayIconGuid(const std::wstring& executable_path, uint64_t instance_id);

#endif  // TRAY_TRAY_ICON_GUID_H_
