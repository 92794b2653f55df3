// Shows the exact command line of every process that runs a given program, for tests of
// programs started by another program (the installer starting the host):
//
//   command_lines.exe <full path of the program>
//
// One line per such process: "<process id> <command line as hex of UTF-16LE>". Wine answers no
// ProcessCommandLineInformation, so the line is read from the process's own parameters block.
// Exit codes: 0 done (perhaps no line), 2 bad usage, 3 the process list could not be taken.
#include <windows.h>
// After windows.h, which they need.
#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "common/unique_handle.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kListFailed = 3;

template <typename T>
std::optional<T> ReadFrom(HANDLE process, const void* address) {
  T value{};
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, address, &value, sizeof(value), &read) || read != sizeof(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::wstring> CommandLineOf(HANDLE process) {
  PROCESS_BASIC_INFORMATION basic = {};
  ULONG size = 0;
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic), &size) !=
      0) {
    return std::nullopt;
  }
  const auto peb = ReadFrom<PEB>(process, basic.PebBaseAddress);
  if (!peb) {
    return std::nullopt;
  }
  const auto parameters = ReadFrom<RTL_USER_PROCESS_PARAMETERS>(process, peb->ProcessParameters);
  if (!parameters) {
    return std::nullopt;
  }
  const UNICODE_STRING& line = parameters->CommandLine;
  std::wstring text(line.Length / sizeof(wchar_t), L'\0');
  SIZE_T read = 0;
  if (!text.empty() && (!ReadProcessMemory(process, line.Buffer, text.data(), line.Length, &read) ||
                        read != line.Length)) {
    return std::nullopt;
  }
  return text;
}

std::optional<std::wstring> ImageOf(HANDLE process) {
  wchar_t path[MAX_PATH * 4] = {};
  DWORD size = static_cast<DWORD>(std::size(path));
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) {
    return std::nullopt;
  }
  return std::wstring(path, size);
}

void PrintHex(const std::wstring& text) {
  for (wchar_t unit : text) {
    std::printf("%02x%02x", static_cast<unsigned>(unit & 0xff), static_cast<unsigned>(unit >> 8));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: command_lines.exe <full path of the program>\n");
    return kUsageError;
  }
  const std::wstring wanted = argv[1];
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    return kListFailed;
  }
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // Processes that end meanwhile, or that this one may not read, are not listed.
    UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ,
                                           FALSE, entry.th32ProcessID));
    if (!process) {
      continue;
    }
    const auto image = ImageOf(process.get());
    if (!image ||
        CompareStringOrdinal(image->c_str(), -1, wanted.c_str(), -1, TRUE) != CSTR_EQUAL) {
      continue;
    }
    const auto line = CommandLineOf(process.get());
    if (!line) {
      continue;
    }
    std::printf("%lu ", static_cast<unsigned long>(entry.th32ProcessID));
    PrintHex(*line);
    std::printf("\n");
  }
  return 0;
}
