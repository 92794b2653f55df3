// The process's message loop, and the one place where the main window and
// what it owns are destroyed while the loop runs: when no frame of the host is
// on the thread's stack (docs/architecture.md, "Who destroys what, when").
#ifndef RUNNER_MESSAGE_LOOP_H_
#define RUNNER_MESSAGE_LOOP_H_

#include <windows.h>

#include <functional>

// One frame of the host on this thread's stack, for as long as it lives: a
// dispatch of the outermost loop, or a window procedure of the host however
// it was entered (a message sent from outside arrives while the loop waits in
// GetMessageW, not through a dispatch). When the last such frame ends, what
// was deferred is woken (DeferUntilNoHostFrame).
class HostFrame {
 public:
  HostFrame();
  ~HostFrame();
  HostFrame(const HostFrame&) = delete;
  HostFrame& operator=(const HostFrame&) = delete;
};

// Runs `teardown` once no frame of the host is on this thread's stack: when
// the dispatch or the sent message that is running has returned, whatever
// loops ran inside it, `wake` is posted WM_NULL, and the outermost loop runs
// the teardown after it has dispatched that wake. So what those frames
// posted (the engine's answers to the application among it) is dispatched
// first. One teardown per `owner`; a later one replaces it.
void DeferUntilNoHostFrame(const void* owner, HWND wake, std::function<void()> teardown);

// Forgets the teardown of `owner`, if one is waiting.
void WithdrawDeferred(const void* owner);

// For the outermost loop when its queue is empty: a wake taken by a loop of
// someone else's will not come, so what waited for it runs now.
void RunIdleTeardowns();

// Dispatches one message as the outermost loop does, in a frame of the host.
// The test pumps use it too, so that they tear down as the process does.
void DispatchTopLevel(const MSG& message);

// GetMessageW, or a stand-in with its signature for a test.
using GetMessageFunction = BOOL(WINAPI*)(MSG* message, HWND window, UINT first, UINT last);

// Dispatches the thread's messages until the quit message; the process's exit
// code. 0 when the loop ends on the quit message, whatever code that carries;
// 1 when GetMessageW fails, as it would on every later call too.
int RunMessageLoop(GetMessageFunction get_message = &::GetMessageW);

#endif  // RUNNER_MESSAGE_LOOP_H_
