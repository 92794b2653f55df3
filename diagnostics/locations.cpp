#include "diagnostics/locations.h"

#include <shlobj.h>
#include <windows.h>

#include "common/unique_handle.h"

namespace {

constexpr wchar_t kProductFolder[] = L"\\Tovarin";

bool MakeFolder(const std::wstring& path) {
  return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// "%LOCALAPPDATA%\Tovarin\<name>", made when missing.
std::wstring DiagnosticsSubfolder(const wchar_t* name) {
  UniqueCoTaskMemPtr<wchar_t*> local;
  if (FAILED(
          ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, local.put()))) {
    return {};
  }
  const std::wstring product = std::wstring(local.get()) + kProductFolder;
  const std::wstring folder = product + L"\\" + name;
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
