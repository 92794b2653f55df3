#include "runner/instance.h"

#include <windows.h>

#include <optional>

#include "common/activation.h"
#include "common/file_names.h"
#include "common/frozen_names.h"
#include "common/start_arguments.h"
#include "common/utf.h"

namespace {

constexpr size_t kDataDirPrefixLength = sizeof(kDataDirPrefix) - 1;
constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr uint64_t kInstanceIdMask = 0x7fffffffull;
constexpr DWORD kFindRetryMs = 50;
// GetFullPathNameW asked again with the size it named; more tries than that
// would mean the working directory keeps changing under it.
constexpr int kFullPathAttempts = 3;

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

}  // namespace

uint64_t ComputeInstanceId(const std::vector<std::string>& arguments) {
  return HashInstanceId(InstanceIdentityText(DataDirectoryText(arguments)));
}

std::string DataDirectoryText(const std::vector<std::string>& arguments) {
  std::string data_dir;
  for (const std::string& argument : arguments) {
    if (argument.compare(0, kDataDirPrefixLength, kDataDirPrefix) == 0) {
      data_dir = argument.substr(kDataDirPrefixLength);
    }
  }
  return data_dir;
}

std::vector<std::string> WithFullDataDirectories(std::vector<std::string> arguments) {
  for (std::string& argument : arguments) {
    if (argument.compare(0, kDataDirPrefixLength, kDataDirPrefix) != 0) {
      continue;
    }
    if (const std::optional<std::wstring> full_path =
            FullPathName(ToUtf16(argument.substr(kDataDirPrefixLength)))) {
      argument = kDataDirPrefix + ToUtf8(*full_path);
    }
  }
  return arguments;
}

std::string InstanceIdentityText(const std::string& data_dir) {
  if (data_dir.empty()) {
    return data_dir;
  }
  const std::optional<std::wstring> full_path = FullPathName(ToUtf16(data_dir));
  if (!full_path) {
    return data_dir;
  }
  const std::optional<std::wstring> canonical = CanonicalFullPath(*full_path);
  return canonical ? ToUtf8(*canonical) : data_dir;
}

std::optional<std::wstring> FullPathName(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) {
    return std::nullopt;
  }
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < kFullPathAttempts; ++attempt) {
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) {
      return std::nullopt;
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    // Too small: `length` is the size needed, terminator included.
    buffer.resize(length);
  }
  return std::nullopt;
}

std::optional<std::wstring> CanonicalFullPath(std::wstring full_path) {
  // A separator after a drive's colon is the root itself, not a trailing one.
  while (full_path.size() > 1 && IsSeparator(full_path.back()) &&
         full_path[full_path.size() - 2] != L':') {
    full_path.pop_back();
  }
  return UpperCaseAsFileSystem(full_path);
}

uint64_t HashInstanceId(std::string_view bytes) {
  uint64_t hash = kFnvOffsetBasis;
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= kFnvPrime;
  }
  return hash & kInstanceIdMask;
}

std::wstring InstanceMutexName(uint64_t instance_id) {
  return kInstanceMutexPrefix + std::to_wstring(instance_id);
}

InstanceClaim ClaimInstance(uint64_t instance_id) {
  InstanceClaim claim;
  // Only ERROR_ALREADY_EXISTS matters afterwards; start from a clean slate so
  // a stale error of an earlier call cannot be mistaken for it.
  ::SetLastError(ERROR_SUCCESS);
  claim.mutex.reset(::CreateMutexW(nullptr, TRUE, InstanceMutexName(instance_id).c_str()));
  claim.is_running_instance = ::GetLastError() != ERROR_ALREADY_EXISTS;
  return claim;
}

namespace {

// True only when the instance's mutex is known to be gone.
bool InstanceGone(uint64_t instance_id) {
  UniqueKernelHandle mutex(
      ::OpenMutexW(SYNCHRONIZE, FALSE, InstanceMutexName(instance_id).c_str()));
  // Any other failure says nothing about the instance: it counts as there.
  return !mutex && ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

HWND FindHandOverWindow(uint64_t instance_id, DWORD timeout_ms) {
  const std::wstring name = HandOverWindowName(instance_id);
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  for (;;) {
    HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, kHandOverWindowClass, name.c_str());
    // An instance that has gone meanwhile will never show one.
    if (window != nullptr || ::GetTickCount64() >= deadline || InstanceGone(instance_id)) {
      return window;
    }
    // A second start has no window and nothing else to do while it waits.
    ::Sleep(kFindRetryMs);
  }
}

HandOverAnswer SendHandOver(HWND window, const std::vector<uint8_t>& payload) {
  COPYDATASTRUCT copy{};
  copy.dwData = static_cast<ULONG_PTR>(kHandOverTag);
  copy.cbData = static_cast<DWORD>(payload.size());
  copy.lpData = const_cast<uint8_t*>(payload.data());
  DWORD_PTR answer = kHandOverRefused;
  // A send that times out is withdrawn, so the broadcast that follows cannot
  // bring the window forward a second time.
  const LRESULT sent =
      ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                            SMTO_ABORTIFHUNG, kHandOverSendTimeoutMs, &answer);
  if (sent == 0) {
    return HandOverAnswer::kRefused;
  }
  switch (static_cast<intptr_t>(answer)) {
    case kHandOverTaken:
      return HandOverAnswer::kTaken;
    case kHandOverClosing:
      return HandOverAnswer::kClosing;
    default:
      return HandOverAnswer::kRefused;
  }
}

HandOff HandOffToRunningInstance(uint64_t instance_id,
                                 const HandOver& hand_over,
                                 DWORD find_timeout_ms) {
  if (const std::optional<std::vector<uint8_t>> payload = EncodeHandOver(hand_over)) {
    if (HWND window = FindHandOverWindow(instance_id, find_timeout_ms)) {
      DWORD process_id = 0;
      if (::GetWindowThreadProcessId(window, &process_id) != 0) {
        // Lets that process take the foreground when it answers; without the
        // permission its window still shows, only perhaps not in front.
        (void)::AllowSetForegroundWindow(process_id);
      }
      switch (SendHandOver(window, *payload)) {
        case HandOverAnswer::kTaken:
          return HandOff::kHandedOver;
        case HandOverAnswer::kClosing:
          return HandOff::kInstanceClosing;
        case HandOverAnswer::kRefused:
          break;
      }
    } else if (InstanceGone(instance_id)) {
      // Closed between the claim and the look: this start may take its place.
      return HandOff::kInstanceClosing;
    }
  }
  BroadcastActivation(instance_id);
  return HandOff::kBroadcast;
}

bool WaitForInstanceToEnd(uint64_t instance_id, DWORD timeout_ms) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  // Each look opens the mutex and closes it at once: a handle held here would
  // keep the name alive.
  while (!InstanceGone(instance_id)) {
    if (::GetTickCount64() >= deadline) {
      return false;
    }
    ::Sleep(kFindRetryMs);
  }
  return true;
}

void BroadcastActivation(uint64_t instance_id) {
  // Lets the running instance take the foreground when it answers.
  ::AllowSetForegroundWindow(ASFW_ANY);
  const UINT activate = RegisterActivationMessage();
  if (activate == 0) {
    // Broadcasting message 0 would be WM_NULL: nobody would come forward.
    return;
  }
  // Nothing is awaited: if no window of the running instance exists yet (or
  // any more), there is nobody to bring forward.
  (void)::PostMessageW(HWND_BROADCAST, activate, static_cast<WPARAM>(instance_id), 0);
}
