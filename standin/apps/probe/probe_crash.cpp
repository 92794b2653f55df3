#include "probe_crash.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

namespace probe {

namespace {

// Read through volatile so that the compiler can neither prove the fault nor end the recursion.
int* volatile null_target = nullptr;
volatile size_t recursion_limit = static_cast<size_t>(-1);

__attribute__((noinline)) size_t Recurse(size_t depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth < recursion_limit) {
    return Recurse(depth + 1) + static_cast<size_t>(frame[0]);
  }
  return depth;
}

}  // namespace

void CrashNow(CrashKind kind) {
  switch (kind) {
    case CrashKind::kAccessViolation:
      *null_target = 1;
      break;
    case CrashKind::kStackOverflow:
      (void)Recurse(0);
      break;
    case CrashKind::kAbort:
    case CrashKind::kThrow:
      break;
  }
  std::abort();
}

void ThrowOutOfHandler() {
  throw std::runtime_error("probe: thrown out of the channel handler");
}

}  // namespace probe
