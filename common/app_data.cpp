#include "common/app_data.h"

#include <windows.h>

#include <vector>

namespace {

constexpr const wchar_t* kShellFolderKeys[] = {
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
};
constexpr wchar_t kLocalAppDataValue[] = L"Local AppData";

using RegGetValueFn = LSTATUS(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);

// kernelbase.dll, which every process maps, answers the registry calls too:
// advapi32.dll is delay-loaded, and a second start must not map it for this.
RegGetValueFn RegistryReader() {
  if (const HMODULE base = ::GetModuleHandleW(L"kernelbase.dll")) {
    if (const auto read = reinterpret_cast<RegGetValueFn>(
            reinterpret_cast<void*>(::GetProcAddress(base, "RegGetValueW")))) {
      return read;
    }
  }
  return &::RegGetValueW;
}

bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') ||
         path.compare(0, 2, L"\\\\") == 0;
}

// The value as text; the registry call expands a REG_EXPAND_SZ (and answers it
// as REG_SZ) unless told not to.
std::wstring ReadFolderValue(const wchar_t* key) {
  std::vector<wchar_t> text(MAX_PATH);
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status = RegistryReader()(HKEY_CURRENT_USER, key, kLocalAppDataValue,
                                            RRF_RT_REG_SZ, nullptr, text.data(), &size);
    if (status == ERROR_MORE_DATA) {
      text.resize(size / sizeof(wchar_t) + 1);
      continue;
    }
    if (status != ERROR_SUCCESS || size < sizeof(wchar_t)) {
      return {};
    }
    return std::wstring(text.data(), size / sizeof(wchar_t) - 1);
  }
  return {};
}

}  // namespace

std::wstring LocalAppDataFolder() {
  for (const wchar_t* key : kShellFolderKeys) {
    std::wstring folder = ReadFolderValue(key);
    while (folder.size() > 3 && folder.back() == L'\\') {
      folder.pop_back();
    }
    if (IsAbsolute(folder)) {
      return folder;
    }
  }
  return {};
}

std::wstring ProductDataFolder() {
  const std::wstring local = LocalAppDataFolder();
  return local.empty() ? local : local + L"\\Tovarin";
}
