// The process's crash handling. Once installed, a structured exception that nothing handles
// (an access violation, a stack overflow, ...), abort, std::terminate (an exception that nobody
// caught among them), a pure virtual call and an invalid parameter to the C runtime each:
//   - log the crash by name, with its code and address (crash_kind.h),
//   - write a minidump into the crash folder (crash_dumps.h, minidump.h) and keep the newest,
//   - end the process: with the exception's code, or kRuntimeFailureExitCode for the runtime's
//     failures.
//
// The running instance has the report written by a helper thread (StartCrashReporter), created
// suspended and resumed by the crash: the crashed thread may have no stack left (a stack overflow
// leaves a page or two), and dbghelp and the loader need far more. Reserving stack on the crashed
// thread would cover only the threads that reserve it (and Wine ignores SetThreadStackGuarantee);
// the helper covers every thread, the engine's included. A stack overflow is taken by a vectored
// handler, before the frames' own handlers, for which no stack is left. The crashed thread waits at
// most kCrashReportTimeoutMs for the helper, so a report that cannot finish (a lock held by the
// crashed thread) still ends the process. Without the helper (a second start, which only hands
// over and ends: a thread costs Wine a millisecond or two to start; and the running instance until
// its window exists) the crashed thread writes the report itself.
//
// C++ runtime handlers (std::terminate, pure virtual calls) belong to the module they are linked
// into: another module with a runtime of its own ends in its abort, which the C runtime shares.
#ifndef DIAGNOSTICS_CRASH_HANDLER_H_
#define DIAGNOSTICS_CRASH_HANDLER_H_

#include <windows.h>

#include <cstdint>

inline constexpr DWORD kCrashReportTimeoutMs = 60000;

// Call once, on the main thread, as early as the instance is known.
void InstallCrashHandling(uint64_t instance_id);

// Prepares the helper thread that writes the reports from then on. Call once, after
// InstallCrashHandling, before the engine starts (its start and its threads are covered then).
void StartCrashReporter();

#endif  // DIAGNOSTICS_CRASH_HANDLER_H_
