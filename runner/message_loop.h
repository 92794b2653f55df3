// The process's message loop.
#ifndef RUNNER_MESSAGE_LOOP_H_
#define RUNNER_MESSAGE_LOOP_H_

#include <windows.h>

// GetMessageW, or a stand-in with its signature for a test.
using GetMessageFunction = BOOL(WINAPI*)(MSG* message, HWND window, UINT first, UINT last);

// Dispatches the thread's messages until the quit message; the process's exit
// code. 0 when the loop ends on the quit message, whatever code that carries;
// 1 when GetMessageW fails, as it would on every later call too.
int RunMessageLoop(GetMessageFunction get_message = &::GetMessageW);

#endif  // RUNNER_MESSAGE_LOOP_H_
