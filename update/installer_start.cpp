#include "update/installer_start.h"

#include <windows.h>

#include <string>

#include "common/file_names.h"
#include "common/unique_handle.h"

namespace {

constexpr wchar_t kByteOrderMark = 0xfeff;

UpdateError InstallFailed(std::string message, DWORD error) {
  return {UpdateErrorCode::kInstallFailed, std::move(message), error};
}

// Created new and kept open, writable by no one else, until the installer
// has started.
UniqueFile WriteArgumentsFile(const std::wstring& path, const std::wstring& tail, DWORD* error) {
  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    *error = ::GetLastError();
    return file;
  }
  const std::wstring text = kByteOrderMark + tail;
  const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  DWORD written = 0;
  if (!::WriteFile(file.get(), text.data(), bytes, &written, nullptr) || written != bytes) {
    *error = ::GetLastError();
    file.reset();
    (void)::DeleteFileW(path.c_str());
  }
  return file;
}

}  // namespace

std::wstring BuildInstallerCommandLine(const std::wstring& installer,
                                       const std::wstring& mutex_name,
                                       const std::wstring& arguments_file,
                                       const std::wstring& install_folder) {
  return L"\"" + installer + L"\" /S /UPDATE /MUTEX=" + mutex_name + L" /ARGS=\"" + arguments_file +
         L"\" /D=" + install_folder;
}

std::wstring RunningExecutableFolder() {
  const std::wstring file = ExecutablePath();
  const size_t slash = file.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
}

std::optional<UpdateError> StartInstaller(VerifiedInstaller& installer,
                                          const InstallRequest& request,
                                          const InstallerStartHooks& hooks) {
  if (request.install_folder.empty() || request.mutex_name.empty()) {
    return InstallFailed("the install folder or the instance is unknown", ERROR_INVALID_PARAMETER);
  }
  const std::wstring arguments_path = installer.folder() + L"\\" + kArgumentsFileName;
  // A file left by an earlier try that did not start is replaced.
  (void)::DeleteFileW(arguments_path.c_str());
  DWORD error = 0;
  const UniqueFile arguments =
      WriteArgumentsFile(arguments_path, request.restart_arguments, &error);
  if (!arguments) {
    return InstallFailed("the arguments file could not be written", error);
  }
  std::wstring command_line = BuildInstallerCommandLine(installer.path(), request.mutex_name,
                                                        arguments_path, request.install_folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Suspended until the file is released: the installer opens its own file
  // sharing reading only, which fails while this process holds it with
  // DELETE access, and a slow start must not let it run first.
  if (!::CreateProcessW(installer.path().c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED, nullptr, installer.folder().c_str(), &startup,
                        &process)) {
    return InstallFailed("the installer could not be started", ::GetLastError());
  }
  const UniqueKernelHandle process_handle(process.hProcess);
  const UniqueKernelHandle thread_handle(process.hThread);
  if (hooks.before_release) {
    hooks.before_release(process_handle.get());
  }
  installer.Release();
  const DWORD resumed =
      hooks.resume ? hooks.resume(thread_handle.get()) : ::ResumeThread(thread_handle.get());
  if (resumed == static_cast<DWORD>(-1)) {
    const DWORD error = ::GetLastError();
    // A suspended installer has done nothing yet; it must not linger.
    (void)::TerminateProcess(process_handle.get(), 1);
    return InstallFailed("the installer could not be resumed", error);
  }
  return std::nullopt;
}
