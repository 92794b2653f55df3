#ifndef RUNNER_CONSOLE_H_
#define RUNNER_CONSOLE_H_

// Attaches to the parent's console; without one, opens a console only when a
// debugger is attached, so that diagnostics have somewhere to go.
void SetUpDiagnosticConsole();

// Opens a new console and points the standard streams (and the engine's) at it.
void OpenDebugConsole();

#endif  // RUNNER_CONSOLE_H_
