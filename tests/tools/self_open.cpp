// Stands in for the installer where only its first step matters: it opens its
// own file for reading, sharing reading only, as the installer does, then sets
// the event named by its /MUTEX= value with "-self-open" added, so that a test
// knows the open was tried.
//
//   self_open.exe /S /UPDATE /MUTEX=<name> /ARGS="<file>" /D=<folder>
//
// Exit codes: 0 the self-open succeeded, 1 it failed, 2 bad usage.
#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace {

constexpr int kOpened = 0;
constexpr int kNotOpened = 1;
constexpr int kUsageError = 2;

std::wstring OptionValue(const std::wstring& command_line, const std::wstring& option) {
  const size_t start = command_line.find(option);
  if (start == std::wstring::npos) {
    return {};
  }
  const size_t value = start + option.size();
  return command_line.substr(value, command_line.find(L' ', value) - value);
}

}  // namespace

int wmain() {
  const std::wstring mutex = OptionValue(::GetCommandLineW(), L"/MUTEX=");
  std::vector<wchar_t> path(32768);
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (mutex.empty() || length == 0 || length == path.size()) {
    return kUsageError;
  }
  const UniqueFile self(::CreateFileW(path.data(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const UniqueKernelHandle tried(
      ::OpenEventW(EVENT_MODIFY_STATE, FALSE, (mutex + L"-self-open").c_str()));
  if (!tried || !::SetEvent(tried.get())) {
    return kUsageError;
  }
  return self ? kOpened : kNotOpened;
}
