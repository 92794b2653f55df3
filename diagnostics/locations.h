// Where the host keeps what it writes for support, per user and per instance:
//   %LOCALAPPDATA%\Tovarin\logs\tovarin-<InstanceId>.log (and .1.log, .2.log)
//   %LOCALAPPDATA%\Tovarin\crashes\tovarin-<InstanceId>-<time>-<process id>.dmp
#ifndef DIAGNOSTICS_LOCATIONS_H_
#define DIAGNOSTICS_LOCATIONS_H_

#include <cstdint>
#include <string>

// "%LOCALAPPDATA%\Tovarin\logs" and "...\crashes", created when missing, opened and checked as
// OwnFolder does on the first call and held from then on. Empty when the user's local application
// data folder is unknown, the folder cannot be made, or it leads elsewhere: nothing is written
// then.
std::wstring LogFolder();
std::wstring CrashFolder();

// "tovarin-<InstanceId>.log".
std::wstring LogFileName(uint64_t instance_id);

// The full path of the instance's current log, or empty (see LogFolder).
std::wstring LogFilePath(uint64_t instance_id);

#endif  // DIAGNOSTICS_LOCATIONS_H_
