#include "runner/message_loop.h"

#include "common/stack_scrub.h"

namespace {

constexpr int kNormalEnd = 0;
constexpr int kLoopFailed = 1;

}  // namespace

int RunMessageLoop(GetMessageFunction get_message) {
  MSG message;
  for (;;) {
    // Not a bool: -1 is the failure, and looping on it would spin forever.
    const BOOL got = get_message(&message, nullptr, 0, 0);
    // Sent messages (a hand-over among them) ran inside the call, below this
    // frame; the last dispatch's frames lie there too.
    (void)ScrubStackIfRequested();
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
