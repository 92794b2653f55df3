// Stands in for an installer: appends its own command line, as the system
// gave it, to the UTF-16LE file named by TOVARIN_RECORD_FILE, then ends.
#include <windows.h>

#include <string>

#include "common/unique_handle.h"

int wmain() {
  wchar_t record[MAX_PATH] = {};
  if (::GetEnvironmentVariableW(L"TOVARIN_RECORD_FILE", record, MAX_PATH) == 0) {
    return 2;
  }
  const UniqueFile file(::CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return 3;
  }
  const std::wstring line = std::wstring(::GetCommandLineW()) + L"\n";
  DWORD written = 0;
  const DWORD bytes = static_cast<DWORD>(line.size() * sizeof(wchar_t));
  return ::WriteFile(file.get(), line.data(), bytes, &written, nullptr) && written == bytes ? 0 : 4;
}
