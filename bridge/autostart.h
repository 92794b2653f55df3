// Start at login: one value under the user's Run key, written as the
// application asks and read back as Windows will act on it.
#ifndef BRIDGE_AUTOSTART_H_
#define BRIDGE_AUTOSTART_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/frozen_names.h"

inline constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where Task Manager and Settings keep the user's switch for each Run value,
// under the same name.
inline constexpr wchar_t kStartupApprovedKeyPath[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Writes `command` exactly as given when `enabled` and not empty; otherwise
// removes the value. Registry failures are only logged. The user's switch is
// never touched: a start they turned off stays off.
void SetAutostart(bool enabled, const std::wstring& command);

struct AutostartState {
  // The Run value exists.
  bool enabled = false;
  // Its text, when it holds text.
  std::optional<std::wstring> command;
  // The command starts this executable.
  bool ours = false;
  // False when the user switched the start off.
  bool approved = true;
};

// Start at login as it stands for the executable at `executable_path`.
AutostartState ReadAutostart(const std::wstring& executable_path);

// Whether `command` starts `program` (its first argument, as ProgramOf reads
// it), letter case aside.
bool CommandStartsProgram(std::wstring_view command, std::wstring_view program);

#endif  // BRIDGE_AUTOSTART_H_
