// One running host per data directory: the instance id, its named mutex, and
// the hand-off of a second start to the running instance.
#ifndef RUNNER_INSTANCE_H_
#define RUNNER_INSTANCE_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/hand_over.h"
#include "common/unique_handle.h"

// The low 31 bits of the 64-bit FNV-1a hash of the last "--data-dir=" value
// (the empty text when there is none), hashed byte for byte.
uint64_t ComputeInstanceId(const std::vector<std::string>& arguments);

// "Local\ZODEzedev-" followed by the decimal instance id.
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

// True when the window took the payload (answered TRUE in time).
bool SendHandOver(HWND window, const std::vector<uint8_t>& payload);

enum class HandOff { kHandedOver, kBroadcast };

// The second start: gives the running instance `hand_over` and lets it come
// to the front. When no hand-over window appears within `find_timeout_ms`
// (an older build, or one still starting) or the hand-over is not taken, the
// activation broadcast asks it to come forward instead. Says which it was.
HandOff HandOffToRunningInstance(uint64_t instance_id,
                                 const HandOver& hand_over,
                                 DWORD find_timeout_ms = kHandOverFindTimeoutMs);

// Tells the running instance to come forward. Fire and forget.
void BroadcastActivation(uint64_t instance_id);

#endif  // RUNNER_INSTANCE_H_
