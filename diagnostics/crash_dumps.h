// The crash folder's dumps: their names, which ones are kept, this instance's list, and the
// crash of an earlier start that has not been reported yet.
//
// A dump is "tovarin-<InstanceId>-<yyyymmdd>T<hhmmss>.<mmm>Z-<process id>.dmp" (UTC). The folder
// keeps the newest kKeptCrashDumps of all instances; files of any other name are left alone.
#ifndef DIAGNOSTICS_CRASH_DUMPS_H_
#define DIAGNOSTICS_CRASH_DUMPS_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kKeptCrashDumps = 5;

std::wstring CrashDumpName(uint64_t instance_id, const SYSTEMTIME& utc, DWORD process_id);

struct CrashDumpNameParts {
  uint64_t instance_id = 0;
  // "2026-01-05T14:30:12.345Z".
  std::string time;
};

// The parts of a dump's file name; nothing for any other name (".part" files included).
std::optional<CrashDumpNameParts> ParseCrashDumpName(std::wstring_view name);

// Dump names, newest first (by time, then by name); other names are dropped.
std::vector<std::wstring> NewestCrashDumpsFirst(std::vector<std::wstring> names);

// The names to delete so that only the newest `keep` dumps remain.
std::vector<std::wstring> CrashDumpsBeyond(std::vector<std::wstring> names, size_t keep);

// The file names in `folder` that match "tovarin-*.dmp".
std::vector<std::wstring> ReadCrashDumpNames(const std::wstring& folder);

// Deletes all but the newest kKeptCrashDumps dumps of `folder`.
void PruneCrashDumps(const std::wstring& folder);

// A dump's ".part" left this long is one whose writing was cut off.
inline constexpr ULONGLONG kStaleDumpPartAge = 60ull * 10'000'000;  // one minute

// Deletes the "tovarin-*.dmp.part" files of `folder` not written for kStaleDumpPartAge before
// `now` (UTC); one still being written is open and stays. The number deleted.
size_t RemoveStaleDumpParts(const std::wstring& folder, const FILETIME& now);

// The full paths of `instance_id`'s dumps in `folder`, newest first.
std::vector<std::wstring> ListCrashDumps(const std::wstring& folder, uint64_t instance_id);

struct PreviousCrash {
  std::wstring dump;
  std::string time;
};

// The newest dump of `instance_id` that no earlier call gave, now recorded as given in
// "tovarin-<InstanceId>.reported" beside it (another instance keeps a file of its own), so that
// each crash is reported once across starts. Nothing when there is none, or when the record
// cannot be written (better never than again and again).
std::optional<PreviousCrash> TakePreviousCrash(const std::wstring& folder, uint64_t instance_id);

#endif  // DIAGNOSTICS_CRASH_DUMPS_H_
