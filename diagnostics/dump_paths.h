// Taking the folders out of a minidump: module paths name the user's profile
// (C:\Users\<name>\...), and a dump is made to be sent to support. Windows'
// dbghelp leaves them out when asked; Wine's ignores the request and adds a
// stream of its own with Unix paths, so the dump is rewritten after it is
// written, on every system.
#ifndef DIAGNOSTICS_DUMP_PATHS_H_
#define DIAGNOSTICS_DUMP_PATHS_H_

#include <cstdint>
#include <vector>

// The type of Wine's own stream of loaded ELF modules and their paths.
inline constexpr uint32_t kWineModulesStream = 0xFFF0;

// In place: each module name of the ModuleList stream, and the program
// database name of each module's CodeView record, becomes its base name (the
// bytes it no longer uses are zeroed), and Wine's stream is zeroed and marked
// unused. Every read is bounds-checked; false, with `dump` perhaps partly
// rewritten, when the dump is not one or a record lies outside it.
bool StripDumpPaths(std::vector<uint8_t>& dump);

#endif  // DIAGNOSTICS_DUMP_PATHS_H_
