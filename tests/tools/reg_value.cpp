// Prints one registry value exactly as stored, which `reg query` cannot do for
// text that is not ASCII, nor for the stored size:
//
//   reg_value.exe HKCU|HKLM <key path> <value name, empty for the default>
//
// Output: the type number and the data bytes as lowercase hex ("-" when
// empty), e.g. "1 7800000000". Exit codes: 0 printed, 1 no such key or value,
// 2 bad usage.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "common/unique_handle.h"

namespace {

constexpr int kMissing = 1;
constexpr int kUsageError = 2;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    return kUsageError;
  }
  HKEY root = nullptr;
  if (std::wcscmp(argv[1], L"HKCU") == 0) {
    root = HKEY_CURRENT_USER;
  } else if (std::wcscmp(argv[1], L"HKLM") == 0) {
    root = HKEY_LOCAL_MACHINE;
  } else {
    return kUsageError;
  }
  UniqueHKey key;
  if (RegOpenKeyExW(root, argv[2], 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
    return kMissing;
  }
  const wchar_t* name = argv[3][0] == L'\0' ? nullptr : argv[3];
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return kMissing;
  }
  // RegQueryValueExW, unlike RegGetValueW, adds no terminator the data lacks.
  std::vector<BYTE> data(size);
  if (RegQueryValueExW(key.get(), name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
    return kMissing;
  }
  std::printf("%lu ", static_cast<unsigned long>(type));
  if (size == 0) {
    std::printf("-");
  }
  for (DWORD i = 0; i < size; ++i) {
    std::printf("%02x", data[i]);
  }
  std::printf("\n");
  return 0;
}
