// Running the test thread's message loop: the engine delivers messages and
// replies, and windows receive what was posted to them, only from it.
#ifndef TESTS_UNIT_MESSAGE_PUMP_H_
#define TESTS_UNIT_MESSAGE_PUMP_H_

#include <windows.h>

#include <functional>

#include "runner/message_loop.h"

namespace test_support {

inline bool DispatchOne() {
  MSG message;
  if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    return false;
  }
  // As the process's loop dispatches: what a close marked goes after it.
  DispatchTopLevel(message);
  return true;
}

// Everything already posted, including what that posts in turn.
inline void PumpPending() {
  while (DispatchOne()) {
  }
  RunIdleTeardowns();
}

// Runs the loop until `done` holds; false when it still does not after five
// seconds. The deadline only keeps a lost delivery from hanging the run.
inline bool PumpUntil(const std::function<bool()>& done) {
  constexpr ULONGLONG kGiveUpMilliseconds = 5000;
  constexpr DWORD kIdleWaitMilliseconds = 50;
  const ULONGLONG deadline = ::GetTickCount64() + kGiveUpMilliseconds;
  while (!done()) {
    if (::GetTickCount64() > deadline) {
      return false;
    }
    if (!DispatchOne()) {
      RunIdleTeardowns();
      // Woken early by any input; the timeout only bounds the wait.
      (void)::MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleWaitMilliseconds, QS_ALLINPUT);
    }
  }
  return true;
}

}  // namespace test_support

#endif  // TESTS_UNIT_MESSAGE_PUMP_H_
