#include "runner/message_loop.h"

#include <utility>
#include <vector>

#include "common/stack_scrub.h"
#include "diagnostics/log.h"

namespace {

constexpr int kNormalEnd = 0;
constexpr int kLoopFailed = 1;

struct Deferred {
  const void* owner;
  // Posted WM_NULL once no frame is on the stack: the teardown runs after
  // the outermost loop has dispatched it.
  HWND wake;
  std::function<void()> teardown;
  bool woken = false;
};

// The host's windows and loops live on one thread; these belong to it.
thread_local int host_frames = 0;
thread_local std::vector<Deferred>* deferred = nullptr;

std::vector<Deferred>& DeferredList() {
  if (deferred == nullptr) {
    // Never freed: a thread's list lives as long as the thread may need it.
    deferred = new std::vector<Deferred>();
  }
  return *deferred;
}

// Runs, and forgets, the teardowns that `done` picks. Taken out first: a
// teardown destroys windows, whose procedures open and close frames of their
// own and may defer again.
template <typename Pick>
void RunTeardowns(Pick done) {
  std::vector<Deferred> due;
  std::vector<Deferred>& list = DeferredList();
  for (auto item = list.begin(); item != list.end();) {
    if (done(*item)) {
      due.push_back(std::move(*item));
      item = list.erase(item);
    } else {
      ++item;
    }
  }
  for (Deferred& item : due) {
    item.teardown();
  }
}

// The last frame has ended. Each teardown waits for its wake, posted now:
// what the frames that just ended posted (the engine's answers among it) is
// dispatched first, so an answer given under them still reaches the
// application.
void WakeForTeardowns() {
  RunTeardowns([](Deferred& item) {
    if (item.woken) {
      return false;
    }
    item.woken = ::PostMessageW(item.wake, WM_NULL, 0, 0) != FALSE;
    if (!item.woken) {
      // Nothing of the host is on the stack, so it may go now; only what the
      // engine still holds for the application is lost.
      LogSystemFailure("PostMessageW", ::GetLastError());
      return true;
    }
    return false;
  });
}

}  // namespace

HostFrame::HostFrame() {
  ++host_frames;
}

HostFrame::~HostFrame() {
  if (--host_frames == 0 && deferred != nullptr && !deferred->empty()) {
    WakeForTeardowns();
  }
}

void DeferUntilNoHostFrame(const void* owner, HWND wake, std::function<void()> teardown) {
  WithdrawDeferred(owner);
  DeferredList().push_back(Deferred{owner, wake, std::move(teardown)});
  if (host_frames == 0) {
    WakeForTeardowns();
  }
}

void WithdrawDeferred(const void* owner) {
  if (deferred == nullptr) {
    return;
  }
  std::vector<Deferred>& list = *deferred;
  for (auto item = list.begin(); item != list.end();) {
    item = item->owner == owner ? list.erase(item) : item + 1;
  }
}

void RunIdleTeardowns() {
  if (host_frames != 0 || deferred == nullptr) {
    return;
  }
  RunTeardowns([](const Deferred& item) { return item.woken; });
}

void DispatchTopLevel(const MSG& message) {
  {
    const HostFrame frame;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (message.message == WM_NULL && host_frames == 0 && deferred != nullptr) {
    RunTeardowns(
        [&message](const Deferred& item) { return item.woken && item.wake == message.hwnd; });
  }
}

int RunMessageLoop(GetMessageFunction get_message) {
  MSG message;
  for (;;) {
    if (deferred != nullptr && !deferred->empty() &&
        !::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      RunIdleTeardowns();
    }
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
    DispatchTopLevel(message);
  }
}
