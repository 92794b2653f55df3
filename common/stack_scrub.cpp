#include "common/stack_scrub.h"

#include <windows.h>

namespace {

// Messages after a hand-over whose dispatches are scrubbed too: the engine
// delivers the event that carries its text in a later dispatch of its own.
constexpr int kScrubbedMessages = 8;

int scrubs_left = 0;

#if defined(_MSC_VER)
#define TOVARIN_NOINLINE __declspec(noinline)
#else
#define TOVARIN_NOINLINE __attribute__((noinline))
#endif

// Its own frame is the region: called from the loop, it lies exactly where the
// frames of the last dispatch lay. SecureZeroMemory's writes are never elided.
TOVARIN_NOINLINE void ZeroStackBelow() {
  volatile unsigned char region[kStackScrubBytes];
  ::SecureZeroMemory(const_cast<unsigned char*>(region), sizeof(region));
}

}  // namespace

void RequestStackScrub() {
  scrubs_left = kScrubbedMessages;
}

bool ScrubStackIfRequested() {
  if (scrubs_left == 0) {
    return false;
  }
  --scrubs_left;
  ZeroStackBelow();
  return true;
}

void WipeString(std::string& text) {
  ::SecureZeroMemory(text.data(), text.size());
}
