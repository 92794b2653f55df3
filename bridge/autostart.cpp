#include "bridge/autostart.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "diagnostics/log.h"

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
