// Starts a program with an exact Windows command line, which a Linux argv cannot carry (quotes,
// blanks, unpaired surrogates), waits for it and returns its exit code.
//
//   launch.exe [--watch CLASS] [--loader-fault create|kernel32]
//              <working directory or -> <command line as hex of UTF-16LE>
//
// Standard handles are inherited. Own lines on standard output start with "launch: ":
//   launch: pid N                           once the child runs (its Windows process id)
//   launch: window 0xHWND visible=0|1       with --watch, whenever a top-level window of CLASS
//                                           owned by the child appears or changes visibility
//   launch: exit 0xCODE                     once the child has ended: all 32 bits of its exit
//                                           code, of which Linux sees only the low 8
// Exit codes of its own: 120 bad usage, 121 the child could not be started ("launch:
// CreateProcessW failed, error N" on standard error).
//
// --loader-fault fails this launch as Wine's loader now and then does, for the tests of the
// harness that starts such a launch again: "create" as CreateProcessW failing with error 1359,
// "kernel32" as a child that ends, before running any code of its own, with Wine's message that
// it could not load kernel32.dll.
#include <windows.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "common/unique_handle.h"

namespace {

constexpr int kUsageError = 120;
constexpr int kStartError = 121;
constexpr DWORD kWatchIntervalMs = 5;
// STATUS_DLL_NOT_FOUND, with which Wine ends a process whose kernel32.dll failed to load.
constexpr DWORD kDllNotFoundStatus = 0xC0000135;

enum class LoaderFault { kNone, kCreate, kKernel32 };

std::optional<LoaderFault> ParseLoaderFault(const std::wstring& name) {
  if (name == L"create") {
    return LoaderFault::kCreate;
  }
  if (name == L"kernel32") {
    return LoaderFault::kKernel32;
  }
  return std::nullopt;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') {
    return c - L'0';
  }
  if (c >= L'a' && c <= L'f') {
    return c - L'a' + 10;
  }
  if (c >= L'A' && c <= L'F') {
    return c - L'A' + 10;
  }
  return -1;
}

// Four hex digits per UTF-16 unit, low byte first.
std::optional<std::wstring> DecodeUtf16LeHex(const std::wstring& hex) {
  if (hex.size() % 4 != 0) {
    return std::nullopt;
  }
  std::wstring text;
  for (size_t i = 0; i < hex.size(); i += 4) {
    int digits[4];
    for (int k = 0; k < 4; ++k) {
      digits[k] = HexDigit(hex[i + k]);
      if (digits[k] < 0) {
        return std::nullopt;
      }
    }
    const unsigned low = static_cast<unsigned>(digits[0] * 16 + digits[1]);
    const unsigned high = static_cast<unsigned>(digits[2] * 16 + digits[3]);
    text.push_back(static_cast<wchar_t>(high * 256 + low));
  }
  return text;
}

struct WatchState {
  DWORD process_id;
  std::wstring window_class;
  std::map<HWND, bool> seen;
};

BOOL CALLBACK ReportWindow(HWND window, LPARAM state_param) {
  auto* state = reinterpret_cast<WatchState*>(state_param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != state->process_id) {
    return TRUE;
  }
  wchar_t name[256] = {};
  if (GetClassNameW(window, name, 256) == 0 || state->window_class != name) {
    return TRUE;
  }
  const bool visible = IsWindowVisible(window) != FALSE;
  auto known = state->seen.find(window);
  if (known == state->seen.end() || known->second != visible) {
    state->seen[window] = visible;
    std::printf("launch: window 0x%llx visible=%d\n",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)),
                visible ? 1 : 0);
    std::fflush(stdout);
  }
  return TRUE;
}

void WaitWatching(HANDLE process, WatchState& state) {
  while (WaitForSingleObject(process, kWatchIntervalMs) == WAIT_TIMEOUT) {
    EnumWindows(ReportWindow, reinterpret_cast<LPARAM>(&state));
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: launch.exe [--watch CLASS] [--loader-fault create|kernel32] <cwd|-> "
               "<hex of UTF-16LE command line>\n");
  return kUsageError;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int next = 1;
  std::optional<std::wstring> watch_class;
  LoaderFault fault = LoaderFault::kNone;
  while (argc > next + 1) {
    const std::wstring option = argv[next];
    if (option == L"--watch") {
      watch_class = argv[next + 1];
    } else if (option == L"--loader-fault") {
      const std::optional<LoaderFault> parsed = ParseLoaderFault(argv[next + 1]);
      if (!parsed) {
        return Usage();
      }
      fault = *parsed;
    } else {
      break;
    }
    next += 2;
  }
  if (argc != next + 2) {
    return Usage();
  }
  const std::wstring cwd = argv[next];
  std::optional<std::wstring> command_line = DecodeUtf16LeHex(argv[next + 1]);
  if (!command_line) {
    return Usage();
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line buffer.
  std::wstring buffer = *command_line;
  buffer.push_back(L'\0');
  BOOL created = FALSE;
  if (fault == LoaderFault::kCreate) {
    SetLastError(ERROR_INTERNAL_ERROR);
  } else {
    const DWORD flags = fault == LoaderFault::kKernel32 ? CREATE_SUSPENDED : 0;
    created = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, flags, nullptr,
                             cwd == L"-" ? nullptr : cwd.c_str(), &startup, &info);
  }
  if (!created) {
    std::fprintf(stderr, "launch: CreateProcessW failed, error %lu\n", GetLastError());
    return kStartError;
  }
  UniqueKernelHandle process(info.hProcess);
  UniqueKernelHandle thread(info.hThread);
  std::printf("launch: pid %lu\n", info.dwProcessId);
  std::fflush(stdout);
  if (fault == LoaderFault::kKernel32) {
    // The child never ran: it ends as Wine ends one whose loader failed, with its message on
    // the standard error that the child would have written to.
    std::fprintf(stderr, "wine: could not load kernel32.dll, status %lx\n", kDllNotFoundStatus);
    std::fflush(stderr);
    if (!TerminateProcess(process.get(), kDllNotFoundStatus)) {
      std::fprintf(stderr, "launch: TerminateProcess failed, error %lu\n", GetLastError());
      return kStartError;
    }
  }

  if (watch_class) {
    WatchState state{info.dwProcessId, *watch_class, {}};
    WaitWatching(process.get(), state);
  } else {
    WaitForSingleObject(process.get(), INFINITE);
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code)) {
    std::fprintf(stderr, "launch: GetExitCodeProcess failed, error %lu\n", GetLastError());
    return kStartError;
  }
  std::printf("launch: exit 0x%08lX\n", exit_code);
  std::fflush(stdout);
  return static_cast<int>(exit_code);
}
