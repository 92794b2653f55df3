// Writes a minidump of this process with dbghelp.dll, which is loaded for it and only from the
// system folder: the default search order starts in the install folder, which the user can write.
#ifndef DIAGNOSTICS_MINIDUMP_H_
#define DIAGNOSTICS_MINIDUMP_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "diagnostics/log_format.h"

struct MinidumpResult {
  // The complete dump's size; 0 when none was written.
  uint64_t bytes = 0;
  // On failure, the call that failed and its GetLastError value.
  LogLiteral failed_call = "";
  DWORD error = 0;
};

// The exception (code, address, and the context of `thread_id` when it happened), every
// thread's stack and the list of modules; no other memory. It is written to `path` + ".part" and
// renamed to `path` once complete, so a dump under its final name is never a torn one.
MinidumpResult WriteMinidump(const std::wstring& path,
                             DWORD thread_id,
                             EXCEPTION_POINTERS* exception);

#endif  // DIAGNOSTICS_MINIDUMP_H_
