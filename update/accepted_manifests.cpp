#include "update/accepted_manifests.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "update/release_order.h"

std::optional<std::string> ReadAcceptedPublished() {
  // "2027-01-05T10:00:00Z" and its terminating NUL, with room to spare so
  // that a longer value is seen as such.
  wchar_t text[32] = {};
  DWORD size = sizeof(text);
  if (::RegGetValueW(HKEY_CURRENT_USER, kUpdatesKeyPath, kAcceptedPublishedValue,
                     RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, text, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::string published;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    if (*c > 0x7f) {
      return std::nullopt;
    }
    published += static_cast<char>(*c);
  }
  if (!IsPublishedTime(published)) {
    return std::nullopt;
  }
  return published;
}

bool RecordAcceptedPublished(const std::string& published) {
  if (!IsPublishedTime(published)) {
    return false;
  }
  const std::optional<std::string> stored = ReadAcceptedPublished();
  if (stored && *stored >= published) {
    return true;
  }
  UniqueHKey key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kUpdatesKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring value(published.begin(), published.end());
  return ::RegSetValueExW(key.get(), kAcceptedPublishedValue, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}
