#include "bridge/autostart.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "bridge/run_value.h"
#include "common/unique_handle.h"
#include "common/utf.h"
#include "diagnostics/log.h"

namespace {

struct RegistryValue {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

// The value's type and bytes as stored, nothing expanded; none when it (or
// its key) does not exist or cannot be read, which only the log keeps.
std::optional<RegistryValue> ReadValue(const wchar_t* key, const wchar_t* name) {
  RegistryValue value;
  DWORD size = 0;
  LSTATUS status = ERROR_SUCCESS;
  // The value may grow between measuring and reading: measure again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    status = ::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                            nullptr, &size);
    if (status != ERROR_SUCCESS) {
      break;
    }
    value.data.resize(size);
    status = ::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                            size == 0 ? nullptr : value.data.data(), &size);
    if (status == ERROR_SUCCESS) {
      value.data.resize(size);
      return value;
    }
    if (status != ERROR_MORE_DATA) {
      break;
    }
  }
  // A value or key that is not there is no failure: nothing was set.
  if (status != ERROR_FILE_NOT_FOUND) {
    LogSystemFailure("RegGetValueW", static_cast<DWORD>(status));
  }
  return std::nullopt;
}

// What Windows runs for an expandable value; the text as stored when it
// cannot be expanded.
std::wstring Expanded(const std::wstring& text) {
  const DWORD size = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (size == 0) {
    return text;
  }
  std::wstring expanded(size, L'\0');
  const DWORD written = ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), size);
  if (written == 0 || written > size) {
    return text;
  }
  expanded.resize(written - 1);
  return expanded;
}

}  // namespace

void SetAutostart(bool enabled, const std::wstring& command) {
  UniqueHKey run_key;
  // Opened, never created: a user without a Run key gets none from us.
  if (const LSTATUS opened =
          ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_SET_VALUE, run_key.put());
      opened != ERROR_SUCCESS) {
    LogSystemFailure("RegOpenKeyExW", static_cast<DWORD>(opened));
    return;
  }
  // Registry failures are not the application's concern; it is answered
  // with success either way, and only the log keeps them.
  if (enabled && !command.empty()) {
    const DWORD size = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    if (const LSTATUS written =
            ::RegSetValueExW(run_key.get(), kRunValueName, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(command.c_str()), size);
        written != ERROR_SUCCESS) {
      LogSystemFailure("RegSetValueExW", static_cast<DWORD>(written));
    }
    return;
  }
  // A value that is not there is already what was asked for.
  if (const LSTATUS deleted = ::RegDeleteValueW(run_key.get(), kRunValueName);
      deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) {
    LogSystemFailure("RegDeleteValueW", static_cast<DWORD>(deleted));
  }
}

AutostartState ReadAutostart(const std::wstring& executable_path) {
  AutostartState state;
  if (const std::optional<RegistryValue> run = ReadValue(kRunKeyPath, kRunValueName)) {
    state.enabled = true;
    if (run->type == REG_SZ || run->type == REG_EXPAND_SZ) {
      state.command = AsWide(RegistryText(run->data));
      const std::wstring started =
          run->type == REG_EXPAND_SZ ? Expanded(*state.command) : *state.command;
      state.ours = CommandStartsProgram(started, executable_path);
    }
  }
  // Without a switch of the user's there is nothing to stop the start.
  const std::optional<RegistryValue> approval = ReadValue(kStartupApprovedKeyPath, kRunValueName);
  state.approved = !approval || StartupApproved(approval->type, approval->data);
  return state;
}

bool CommandStartsProgram(std::wstring_view command, std::wstring_view program) {
  const std::wstring started = AsWide(ProgramOf(AsUtf16(command)));
  // Compared unit by unit, so texts of other lengths never match.
  if (started.size() != program.size() || program.empty() || program.size() > INT_MAX) {
    return false;
  }
  return ::CompareStringOrdinal(started.data(), static_cast<int>(started.size()), program.data(),
                                static_cast<int>(program.size()), TRUE) == CSTR_EQUAL;
}
