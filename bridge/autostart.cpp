#include "bridge/autostart.h"

#include <climits>

#include "common/unique_handle.h"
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

// The text of a string value, up to its first NUL; an odd last byte is no
// unit.
std::wstring TextOf(const std::vector<uint8_t>& data) {
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return text.substr(0, text.find(L'\0'));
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
      state.command = TextOf(run->data);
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

bool StartupApproved(DWORD type, const std::vector<uint8_t>& data) {
  if (type != REG_BINARY || data.empty()) {
    return true;
  }
  return (data.front() & 1) == 0;
}

std::wstring_view ProgramOf(std::wstring_view command) {
  if (!command.empty() && command.front() == L'"') {
    const std::wstring_view rest = command.substr(1);
    return rest.substr(0, rest.find(L'"'));
  }
  return command.substr(0, command.find_first_of(L" \t"));
}

bool CommandStartsProgram(std::wstring_view command, std::wstring_view program) {
  const std::wstring_view started = ProgramOf(command);
  // Compared unit by unit, so texts of other lengths never match.
  if (started.size() != program.size() || program.empty() || program.size() > INT_MAX) {
    return false;
  }
  return ::CompareStringOrdinal(started.data(), static_cast<int>(started.size()), program.data(),
                                static_cast<int>(program.size()), TRUE) == CSTR_EQUAL;
}
