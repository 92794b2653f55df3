#include "runner/message_loop.h"

namespace {

constexpr int kNormalEnd = 0;
constexpr int kLoopFailed = 1;

}  // namespace

int RunMessageLoop(GetMessageFunction get_message) {
  MSG message;
  for (;;) {
    // Not a bool: -1 is the failure, and looping on it would spin forever.
    const BOOL got = get_message(&message, nullptr, 0, 0);
    if (got == 0) {
      return kNormalEnd;
    }
    if (got == -1) {
      return kLoopFailed;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}
