/*
 * Decides whether the running folder is the installed one. It compares the normalised running
 * folder with the InstallLocation from the registry, read through a lookup that tests may replace.
 * ReadInstallLocation retries with a buffer of the reported size, at most three times.
 */
#include "update/install_location.h"

#include <windows.h>

#include <vector>

#include "common/file_names.h"

namespace {

InstallLocationLookup& Lookup() {
  static InstallLocationLookup lookup = &ReadInstallLocation;
  return lookup;
}

// Only drive paths with a separator and UNC-style prefixes pass; "C:foo" is relative to a drive's
// current folder and fails.
bool IsFullPath(std::wstring_view path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         path.substr(0, 2) == L"\\\\" || path.substr(0, 2) == L"//";
}

// The full path, upper-cased as the file system compares, without a trailing
// separator; empty when there is none.
std::wstring Normalised(std::wstring_view path) {
  if (!IsFullPath(path)) {
    return {};
  }
  const std::wstring text(path);
  std::vector<wchar_t> full(32768);
  const DWORD length =
      ::GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // A zero length is an error, and a length at or above the buffer size means the path does not
  // fit.
  if (length == 0 || length >= full.size()) {
    return {};
  }
  std::wstring normal(full.data(), length);
  // The size check keeps a drive root such as "C:\"; "C:\Tovarin\" becomes "C:\Tovarin".
  while (normal.size() > 3 && normal.back() == L'\\') {
    normal.pop_back();
  }
  return UpperCaseAsFileSystem(normal).value_or(std::wstring());
}

}  // namespace

const InstallLocationLookup& CurrentInstallLocationLookup() {
  return Lookup();
}

void SetInstallLocationLookup(InstallLocationLookup lookup) {
  Lookup() = lookup ? std::move(lookup) : InstallLocationLookup(&ReadInstallLocation);
}

std::optional<std::wstring> ReadInstallLocation() {
  std::vector<wchar_t> text(MAX_PATH);
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, kUninstallKeyPath, kInstallLocationValue, RRF_RT_REG_SZ,
                       nullptr, text.data(), &size);
    if (status == ERROR_MORE_DATA) {
      // The reported size is in bytes; one spare character is added.
      text.resize(size / sizeof(wchar_t) + 1);
      continue;
    }
    if (status != ERROR_SUCCESS || size < sizeof(wchar_t)) {
      return std::nullopt;
    }
    // The byte count includes the terminating null, which is dropped.
    return std::wstring(text.data(), size / sizeof(wchar_t) - 1);
  }
  return std::nullopt;
}

bool IsInstalledCopy(std::wstring_view running_folder,
                     const std::optional<std::wstring>& install_location) {
  if (!install_location) {
    return false;
  }
  const std::wstring running = Normalised(running_folder);
  // An unresolvable running folder never matches, even an equally empty location.
  return !running.empty() && running == Normalised(*install_location);
}
