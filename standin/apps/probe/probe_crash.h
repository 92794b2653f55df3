// Test-only crashes of the host's process, from inside it, for the tests of its crash handling.
#ifndef STANDIN_APPS_PROBE_PROBE_CRASH_H_
#define STANDIN_APPS_PROBE_PROBE_CRASH_H_

#include "probe_protocol.h"

namespace probe {

// Crashes now: a write through a null pointer, a recursion that outgrows the thread's stack, or
// abort. CrashKind::kThrow is not for here: the probe throws from its channel handler instead.
[[noreturn]] void CrashNow(CrashKind kind);

// What the probe throws out of its channel handler once armed for CrashKind::kThrow.
[[noreturn]] void ThrowOutOfHandler();

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_CRASH_H_
