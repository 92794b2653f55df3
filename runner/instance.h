// One running host per data directory: the instance id, its named mutex, and
// the hand-off of a second start to the running instance.
#ifndef RUNNER_INSTANCE_H_
#define RUNNER_INSTANCE_H_

#include <cstdint>
#include <string>
#include <vector>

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

// Tells the running instance to come forward. Fire and forget.
void HandOffToRunningInstance(uint64_t instance_id);

#endif  // RUNNER_INSTANCE_H_
