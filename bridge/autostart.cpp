#include "bridge/autostart.h"

#include <windows.h>

#include "common/unique_handle.h"

void SetAutostart(bool enabled, const std::wstring& command) {
  UniqueHKey run_key;
  // Opened, never created: a user without a Run key gets none from us.
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_SET_VALUE, run_key.put()) !=
      ERROR_SUCCESS) {
    return;
  }
  // Registry failures are not the application's concern; it is answered
  // with success either way.
  if (enabled && !command.empty()) {
    const DWORD size = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    (void)::RegSetValueExW(run_key.get(), kRunValueName, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(command.c_str()), size);
  } else {
    (void)::RegDeleteValueW(run_key.get(), kRunValueName);
  }
}
