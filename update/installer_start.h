// Starting the verified installer. It waits for the running instance's mutex
// to go, installs into the installed copy's folder (the running tovarin.exe's,
// once the updater has found it to be the installed one) and starts the new
// version with the arguments it finds in a file beside itself:
//   "<installer.exe>" /S /UPDATE /MUTEX=<mutex name> /ARGS="<arguments file>" /D=<folder>
// /D= comes last and unquoted, as the installer requires; the arguments file
// is UTF-16LE with a byte order mark, written without a line end. The
// installer takes the whole file (less one final line end) as the arguments,
// so an argument that holds a line end survives.
#ifndef UPDATE_INSTALLER_START_H_
#define UPDATE_INSTALLER_START_H_

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update/download_file.h"
#include "update/update_error.h"

inline constexpr wchar_t kArgumentsFileName[] = L"arguments.txt";

struct InstallRequest {
  // The running instance's full mutex name, Local\ZODEzedev-<id>.
  std::wstring mutex_name;
  // Where the running tovarin.exe is: the installer's target.
  std::wstring install_folder;
  // The new instance's command-line tail (BuildRestartArguments).
  std::wstring restart_arguments;
};

// What a running instance keeps from its start, so that an update can start
// it again.
struct InstanceRestart {
  // Its mutex, which the installer waits to see gone.
  std::wstring mutex_name;
  // Its arguments, program path excluded (BuildRestartArguments makes the
  // tail of them).
  std::vector<std::string> arguments;
};

std::wstring BuildInstallerCommandLine(const std::wstring& installer,
                                       const std::wstring& mutex_name,
                                       const std::wstring& arguments_file,
                                       const std::wstring& install_folder);

// The folder of this process's executable, without a trailing backslash;
// empty when it cannot be read.
std::wstring RunningExecutableFolder();

// What the tests put into a start: `before_release` runs with the
// installer's process while it is suspended and its file still held;
// `resume`, when set, stands for ResumeThread on its thread.
struct InstallerStartHooks {
  std::function<void(HANDLE process)> before_release;
  std::function<DWORD(HANDLE thread)> resume;
};

// Writes the arguments file beside `installer` and starts it, in its own
// folder (a process's working folder cannot be replaced, so never the install
// folder). The installer's file stays write-protected until the process
// exists; then `installer` is released. The installer is created suspended
// and resumed only once its file is released, since it opens that file
// itself. On failure ("install_failed") before the release the installer is
// kept, still held, for another try; a resume that fails comes after it, and
// a released installer (`installer.held()` false) is no longer the file that
// was verified.
std::optional<UpdateError> StartInstaller(VerifiedInstaller& installer,
                                          const InstallRequest& request,
                                          const InstallerStartHooks& hooks = {});

#endif  // UPDATE_INSTALLER_START_H_
