// Where the host's own library loads look. The engine library and a Flutter project's plug-in
// libraries (`<plugin>_plugin.dll`, delay-loaded too) sit beside the executable; every
// other library the host loads late (the delay-loaded system libraries) comes from the system
// folder only. Neither search takes the working directory or PATH, and a system library is never
// taken from the install folder, which the user can write to.
#ifndef RUNNER_LIBRARY_SEARCH_H_
#define RUNNER_LIBRARY_SEARCH_H_

#include <windows.h>

#include <string_view>

inline constexpr char kEngineLibraryName[] = "flutter_windows.dll";
inline constexpr wchar_t kEngineLibrary[] = L"flutter_windows.dll";

// LoadLibraryExW's search flags for a library of that file name (any letter case).
DWORD LibrarySearchFlags(std::string_view library);

#endif  // RUNNER_LIBRARY_SEARCH_H_
