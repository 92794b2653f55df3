// What a crash is called in the log and how the process ends. A structured exception ends the
// process with its own code; the failures the C and C++ runtimes report without one end it with
// kRuntimeFailureExitCode, and their dump's exception stream carries the host's own code below.
#ifndef DIAGNOSTICS_CRASH_KIND_H_
#define DIAGNOSTICS_CRASH_KIND_H_

#include <windows.h>

#include <cstdint>
#include <string_view>

// The exit code of the C runtime's abort, kept for every runtime failure.
inline constexpr DWORD kRuntimeFailureExitCode = 3;

// The host's exception codes (customer bit set, severity error).
inline constexpr DWORD kAbortCode = 0xE0540001;
inline constexpr DWORD kTerminateCode = 0xE0540002;
inline constexpr DWORD kPureVirtualCallCode = 0xE0540003;
inline constexpr DWORD kInvalidParameterCode = 0xE0540004;

// MSVC's C++ exception; a thrown exception that nothing caught reaches the crash handler as
// this structured exception.
inline constexpr DWORD kMsvcCxxExceptionCode = 0xE06D7363;

struct CrashKind {
  // A word for the log: "access-violation", "abort", ...; "exception" for a code not known.
  std::string_view name;
  DWORD exit_code;
};

CrashKind DescribeCrash(DWORD exception_code);

// GCC's own exceptions travel as structured exceptions too. One that is still continuable has
// found no handler: continuing it makes the runtime call std::terminate, as its start-up code
// would have done, and the crash is reported from there.
bool IsUnhandledGccThrow(DWORD exception_code, DWORD exception_flags);

#endif  // DIAGNOSTICS_CRASH_KIND_H_
