#include "diagnostics/minidump.h"

// Types only: dbghelp.dll is loaded at run time, never linked.
#include <dbghelp.h>

#include <vector>

#include "common/unique_handle.h"
#include "diagnostics/dump_paths.h"

namespace {

// Stacks, the exception and the modules' base names only: no other memory,
// no folder of a module's path. Wine ignores both filters; StripDumpPaths does
// the second everywhere.
constexpr MINIDUMP_TYPE kDumpType =
    static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpFilterMemory | MiniDumpFilterModulePaths);

// Reads the written dump back, takes the folders out of it and writes it over
// itself; false with the failing call when the file could not be read or
// written. A dump whose records do not all fit is kept as far as it was
// rewritten: it is dbghelp's own, and a crash report is seldom had twice.
bool RewriteWithoutPaths(HANDLE file, LogLiteral* failed_call) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > 0x7fffffff) {
    *failed_call = "GetFileSizeEx";
    return false;
  }
  std::vector<uint8_t> dump(static_cast<size_t>(size.QuadPart));
  const DWORD bytes = static_cast<DWORD>(dump.size());
  DWORD done = 0;
  const LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
      !::ReadFile(file, dump.data(), bytes, &done, nullptr) || done != bytes) {
    *failed_call = "ReadFile";
    return false;
  }
  (void)StripDumpPaths(dump);
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
      !::WriteFile(file, dump.data(), bytes, &done, nullptr) || done != bytes) {
    *failed_call = "WriteFile";
    return false;
  }
  return true;
}

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE,
                                          DWORD,
                                          HANDLE,
                                          MINIDUMP_TYPE,
                                          PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION,
                                          PMINIDUMP_CALLBACK_INFORMATION);
using SymInitializeWFn = BOOL(WINAPI*)(HANDLE, PCWSTR, BOOL);
using SymCleanupFn = BOOL(WINAPI*)(HANDLE);

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

MinidumpResult Failure(LogLiteral call) {
  MinidumpResult result;
  result.failed_call = call;
  result.error = ::GetLastError();
  return result;
}

}  // namespace

MinidumpResult WriteMinidump(const std::wstring& path,
                             DWORD thread_id,
                             EXCEPTION_POINTERS* exception) {
  UniqueHModule dbghelp(::LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!dbghelp) {
    return Failure("LoadLibraryExW");
  }
  const auto write_dump = Lookup<MiniDumpWriteDumpFn>(dbghelp.get(), "MiniDumpWriteDump");
  const auto initialize = Lookup<SymInitializeWFn>(dbghelp.get(), "SymInitializeW");
  const auto cleanup = Lookup<SymCleanupFn>(dbghelp.get(), "SymCleanup");
  if (write_dump == nullptr) {
    return Failure("GetProcAddress");
  }

  const std::wstring part = path + L".part";
  MinidumpResult result;
  {
    UniqueFile file(::CreateFileW(part.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      return Failure("CreateFileW");
    }
    const HANDLE process = ::GetCurrentProcess();
    // Without it, Wine's dbghelp sets itself up for the process by reading the debug information
    // of every loaded module first, which takes many seconds; Windows reads none either way.
    const bool initialized = initialize != nullptr && initialize(process, nullptr, FALSE);
    MINIDUMP_EXCEPTION_INFORMATION information{};
    information.ThreadId = thread_id;
    information.ExceptionPointers = exception;
    information.ClientPointers = FALSE;
    const BOOL written =
        write_dump(process, ::GetCurrentProcessId(), file.get(), kDumpType,
                   exception != nullptr ? &information : nullptr, nullptr, nullptr);
    const DWORD error = ::GetLastError();
    if (initialized && cleanup != nullptr) {
      (void)cleanup(process);
    }
    LARGE_INTEGER size{};
    LogLiteral failed_call = "";
    if (!written) {
      ::SetLastError(error);
      result = Failure("MiniDumpWriteDump");
    } else if (!RewriteWithoutPaths(file.get(), &failed_call)) {
      result = Failure(failed_call);
    } else if (!::FlushFileBuffers(file.get()) || !::GetFileSizeEx(file.get(), &size)) {
      result = Failure("FlushFileBuffers");
    } else {
      result.bytes = static_cast<uint64_t>(size.QuadPart);
    }
  }
  if (result.bytes == 0) {
    // A torn dump helps nobody and would only take a place among the kept ones.
    (void)::DeleteFileW(part.c_str());
    return result;
  }
  if (!::MoveFileExW(part.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result = Failure("MoveFileExW");
    (void)::DeleteFileW(part.c_str());
  }
  return result;
}
