// The user's local application-data folder, where the host keeps its logs,
// crash dumps and downloaded updates, found the one way everything of ours
// finds it (the uninstaller's lookup reads the same value).
#ifndef COMMON_APP_DATA_H_
#define COMMON_APP_DATA_H_

#include <string>

// The "Local AppData" value of the user's User Shell Folders key, expanded, or
// of the Shell Folders key when that one is missing, as the shell's own lookup
// reads it; only an absolute path counts. Read through the registry, so that a
// second start maps no shell library for its one log line; the LOCALAPPDATA
// variable, which a parent process may set to anything, plays no part. Empty
// when neither value names a folder.
std::wstring LocalAppDataFolder();

// LocalAppDataFolder() with "\Tovarin" added, or empty.
std::wstring ProductDataFolder();

#endif  // COMMON_APP_DATA_H_
