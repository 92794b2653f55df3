// One running host per data directory: the instance id, its named mutex, and
// the hand-off of a second start to the running instance.
#ifndef RUNNER_INSTANCE_H_
#define RUNNER_INSTANCE_H_

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/hand_over.h"
#include "common/unique_handle.h"

// The instance of a data directory, however its path is spelled: the low 31
// bits of the 64-bit FNV-1a hash of the UTF-8 of its `InstanceIdentityText`.
// No "--data-dir=" argument, or an empty value, hashes the empty text.
uint64_t ComputeInstanceId(const std::vector<std::string>& arguments);

// What follows "--data-dir=" in the last argument that starts with it (the
// prefix byte for byte); empty when there is none.
std::string DataDirectoryText(const std::vector<std::string>& arguments);

// The arguments with every "--data-dir=" value made its full path against the
// working directory (`FullPathName`), so that they name the same instance
// when started from another folder. A value that is empty, or of which no
// full path can be formed, stays as it is; other arguments are unchanged.
std::vector<std::string> WithFullDataDirectories(std::vector<std::string> arguments);

// The text hashed for a data directory: the UTF-8 of its canonical full path
// (`FullPathName`, then `CanonicalFullPath`), or `data_dir` as given when it
// is empty or no full path can be formed from it.
std::string InstanceIdentityText(const std::string& data_dir);

// The full path of `path` against the working directory, formed from the text
// alone: no link, junction or short name is resolved, nothing need exist.
// Empty when none can be formed (an empty path, or one holding a NUL).
std::optional<std::wstring> FullPathName(const std::wstring& path);

// A full path as one directory has it however it was spelled: without
// trailing separators (a drive root keeps its own) and upper-cased as the file
// system compares names, letter by letter and by no locale's rules. Empty when
// the letters cannot be mapped.
std::optional<std::wstring> CanonicalFullPath(std::wstring full_path);

// The low 31 bits of the 64-bit FNV-1a hash of `bytes`.
uint64_t HashInstanceId(std::string_view bytes);

// kInstanceMutexPrefix followed by the decimal instance id.
std::wstring InstanceMutexName(uint64_t instance_id);

// Outcome of claiming the instance mutex.
struct InstanceClaim {
  // False when another process already holds the name.
  bool is_running_instance = true;
  // Held until the message loop ends; may be empty when the mutex could not
  // be created at all (the process then runs as the instance without it).
  UniqueKernelHandle mutex;
};

InstanceClaim ClaimInstance(uint64_t instance_id);

// How long a second start looks for the running instance's hand-over window
// (it may still be starting), and how long it waits for the answer.
inline constexpr DWORD kHandOverFindTimeoutMs = 5000;
inline constexpr DWORD kHandOverSendTimeoutMs = 5000;

// The running instance's hand-over window, looked for again and again until
// `timeout_ms` has passed; null when none appeared.
HWND FindHandOverWindow(uint64_t instance_id, DWORD timeout_ms);

enum class HandOverAnswer { kTaken, kRefused, kClosing };

// What the window answered, in time; kRefused also when it did not.
HandOverAnswer SendHandOver(HWND window, const std::vector<uint8_t>& payload);

enum class HandOff { kHandedOver, kBroadcast, kInstanceClosing };

// The second start: gives the running instance `hand_over` and lets it come
// to the front. When no hand-over window appears within `find_timeout_ms`
// (an older build, or one still starting) or the hand-over is not taken, the
// activation broadcast asks it to come forward instead. A running instance
// that is closing refuses it: nothing is broadcast, and the caller may wait
// for it to go (kInstanceClosing). Says which it was.
HandOff HandOffToRunningInstance(uint64_t instance_id,
                                 const HandOver& hand_over,
                                 DWORD find_timeout_ms = kHandOverFindTimeoutMs);

// How long a second start refused by a closing instance waits for it to go:
// the close waits for the loops under the application's last call, which a
// plugin's dialog can hold.
inline constexpr DWORD kClosingInstanceWaitMs = 10000;

// Waits, at most `timeout_ms`, until the instance mutex of `instance_id` is
// gone; true when it went.
bool WaitForInstanceToEnd(uint64_t instance_id, DWORD timeout_ms);

// Tells the running instance to come forward. Fire and forget.
void BroadcastActivation(uint64_t instance_id);

#endif  // RUNNER_INSTANCE_H_
