// The publication time of the newest manifest this user has accepted, kept
// under HKEY_CURRENT_USER\Software\Tovarin\Updates so that an older signed
// manifest, served again, is never offered.
#ifndef UPDATE_ACCEPTED_MANIFESTS_H_
#define UPDATE_ACCEPTED_MANIFESTS_H_

#include <optional>
#include <string>

inline constexpr wchar_t kUpdatesKeyPath[] = L"Software\\Tovarin\\Updates";
inline constexpr wchar_t kAcceptedPublishedValue[] = L"AcceptedPublished";

// The stored time; nullopt when there is none, or it is not a REG_SZ
// publication time.
std::optional<std::string> ReadAcceptedPublished();

// This clock's time one day ahead, as a publication time: the latest time
// that is ever recorded.
std::string LatestRecordablePublished();

// Stores `offered`, or LatestRecordablePublished() when that is earlier,
// unless an equal or later time is stored already. False when `offered` is
// not a publication time or the registry refused the write.
bool RecordAcceptedPublished(const std::string& offered);

#endif  // UPDATE_ACCEPTED_MANIFESTS_H_
