#include "update/accepted_manifests.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "common/unique_handle.h"
#include "update/release_order.h"

std::optional<std::string> ReadAcceptedPublished() {
  // "2025-01-05T10:00:00Z" and its terminating NUL, with room to spare so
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

std::string LatestRecordablePublished() {
  constexpr ULONGLONG kOneDay = 24ull * 60 * 60 * 10'000'000;
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  ticks.QuadPart += kOneDay;
  const FILETIME tomorrow{ticks.LowPart, ticks.HighPart};
  SYSTEMTIME utc;
  if (!::FileTimeToSystemTime(&tomorrow, &utc)) {
    // Cannot happen for any clock a machine has; the earliest time then
    // records nothing later than the stored one.
    return "0000-01-01T00:00:00Z";
  }
  char text[32];
  (void)std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth,
                      utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
  return text;
}

bool RecordAcceptedPublished(const std::string& offered) {
  if (!IsPublishedTime(offered)) {
    return false;
  }
  // A manifest dated far ahead is still offered (the user's clock may be
  // behind), but recording its date would refuse every real release until
  // then. Both are in the same form, so text order is time order.
  const std::string published = std::min(offered, LatestRecordablePublished());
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
