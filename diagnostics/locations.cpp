#include "diagnostics/locations.h"

#include <shlobj.h>
#include <windows.h>

#include "common/unique_handle.h"

namespace {

constexpr wchar_t kProductFolder[] = L"\\Tovarin";

bool MakeFolder(const std::wstring& path) {
  return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') ||
         path.compare(0, 2, L"\\\\") == 0;
}

// The variable first: the shell's known-folder lookup costs a start milliseconds under Wine, and
// both name the same folder.
std::wstring LocalAppData() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    std::wstring variable(buffer, length);
    if (IsAbsolute(variable)) {
      return variable;
    }
  }
  UniqueCoTaskMemPtr<wchar_t*> known;
  if (FAILED(
          ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, known.put()))) {
    return {};
  }
  return known.get();
}

// "%LOCALAPPDATA%\Tovarin\<name>", made when missing.
std::wstring DiagnosticsSubfolder(const wchar_t* name) {
  const std::wstring local = LocalAppData();
  if (local.empty()) {
    return {};
  }
  const std::wstring product = local + kProductFolder;
  std::wstring folder = product + L"\\" + name;
  if (!MakeFolder(product) || !MakeFolder(folder)) {
    return {};
  }
  return folder;
}

}  // namespace

std::wstring LogFolder() {
  return DiagnosticsSubfolder(L"logs");
}

std::wstring CrashFolder() {
  return DiagnosticsSubfolder(L"crashes");
}

std::wstring LogFileName(uint64_t instance_id) {
  return L"tovarin-" + std::to_wstring(instance_id) + L".log";
}

std::wstring LogFilePath(uint64_t instance_id) {
  const std::wstring folder = LogFolder();
  return folder.empty() ? folder : folder + L"\\" + LogFileName(instance_id);
}
