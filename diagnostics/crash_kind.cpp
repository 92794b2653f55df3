/*
 * Turns an exception code into a word for the log and the code the process exits with. The host's
 * runtime-failure codes are searched first, then the table of known structured exceptions, and any
 * other code falls back to "exception" with the code itself as exit code. IsUnhandledGccThrow
 * recognises a GCC exception by masking its code and requiring that none of its flags are set.
 */
#include "diagnostics/crash_kind.h"

namespace {

// GCC's codes are "\x20GCC" with variants in the second-highest byte (throw, unwind, ...).
constexpr DWORD kGccCodeMask = 0x20ffffff;
// Compared after masking with kGccCodeMask, so bits of the highest byte other than 0x20 do not
// take part in the match.
constexpr DWORD kGccCode = 0x20474343;

// The names view string literals, so a returned CrashKind never outlives its text.
struct NamedCode {
  DWORD code;
  std::string_view name;
};

constexpr NamedCode kStructuredExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, "access-violation"},
    {EXCEPTION_STACK_OVERFLOW, "stack-overflow"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal-instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "privileged-instruction"},
    {EXCEPTION_IN_PAGE_ERROR, "in-page-error"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer-divide-by-zero"},
    {EXCEPTION_INT_OVERFLOW, "integer-overflow"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "array-bounds-exceeded"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "datatype-misalignment"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "float-divide-by-zero"},
    {EXCEPTION_FLT_INVALID_OPERATION, "float-invalid-operation"},
    {EXCEPTION_FLT_OVERFLOW, "float-overflow"},
    {EXCEPTION_FLT_UNDERFLOW, "float-underflow"},
    {EXCEPTION_FLT_INEXACT_RESULT, "float-inexact-result"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "float-denormal-operand"},
    {EXCEPTION_FLT_STACK_CHECK, "float-stack-check"},
    {EXCEPTION_BREAKPOINT, "breakpoint"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "noncontinuable-exception"},
    {EXCEPTION_INVALID_DISPOSITION, "invalid-disposition"},
    {STATUS_HEAP_CORRUPTION, "heap-corruption"},
    // A delay-loaded library or function that could not be found.
    {0xC06D007E, "delay-load-module-not-found"},
    {0xC06D007F, "delay-load-procedure-not-found"},
};

// Searched before kStructuredExceptions; every entry ends the process with kRuntimeFailureExitCode
// instead of its own code, and this includes MSVC's uncaught C++ exception.
constexpr NamedCode kRuntimeFailures[] = {
    {kAbortCode, "abort"},
    {kTerminateCode, "terminate"},
    {kPureVirtualCallCode, "pure-virtual-call"},
    {kInvalidParameterCode, "invalid-parameter"},
    {kMsvcCxxExceptionCode, "uncaught-exception"},
};

}  // namespace

// A linear search of both tables: kAbortCode gives {"abort", kRuntimeFailureExitCode},
// EXCEPTION_ACCESS_VIOLATION gives {"access-violation", EXCEPTION_ACCESS_VIOLATION}, and an
// unlisted code gives {"exception", that code}.
CrashKind DescribeCrash(DWORD exception_code) {
  for (const NamedCode& failure : kRuntimeFailures) {
    if (failure.code == exception_code) {
      return {failure.name, kRuntimeFailureExitCode};
    }
  }
  for (const NamedCode& known : kStructuredExceptions) {
    if (known.code == exception_code) {
      return {known.name, exception_code};
    }
  }
  return {"exception", exception_code};
}

bool IsUnhandledGccThrow(DWORD exception_code, DWORD exception_flags) {
  // Flags of exactly zero means neither noncontinuable nor unwinding; any flag set makes this
  // false.
  return (exception_code & kGccCodeMask) == kGccCode && exception_flags == 0;
}
