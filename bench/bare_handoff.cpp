// Baseline for the hand-off benchmark: only the Win32 work a second start
// cannot avoid. It checks the instance mutex, finds the running instance's
// hand-over window (a message-only window) and sends it one WM_COPYDATA with
// the bytes the bench gives it, the same bytes a second start of the host
// sends.
//
//   bare_handoff [STEP...] MUTEX CLASS WINDOW TAG HEX-PAYLOAD
//   bare_handoff [STEP...] --broadcast MUTEX INSTANCE-ID
//
// --broadcast is the older hand-over: register the activation message and
// post it to every top-level window.
//
// Each STEP (host_steps.h) adds one thing the host does before its instance
// check, so that the bench can show what each costs.
//
// Exit codes: 0 handed over, 1 bad arguments, 2 no instance holds the mutex,
// 3 no hand-over window, 4 the send failed or was refused.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "host_steps.h"

namespace {

int Hex(wchar_t c) {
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

bool ParseHex(const wchar_t* text, std::vector<unsigned char>* bytes) {
  const size_t length = wcslen(text);
  if (length % 2 != 0) {
    return false;
  }
  for (size_t i = 0; i < length; i += 2) {
    const int high = Hex(text[i]);
    const int low = Hex(text[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes->push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return true;
}

int HandOver(int argc, wchar_t** argv) {
  if (argc != 5) {
    return 1;
  }
  std::vector<unsigned char> payload;
  if (!ParseHex(argv[4], &payload)) {
    return 1;
  }
  HWND target = FindWindowExW(HWND_MESSAGE, nullptr, argv[1], argv[2]);
  if (target == nullptr) {
    return 3;
  }
  DWORD process_id = 0;
  GetWindowThreadProcessId(target, &process_id);
  AllowSetForegroundWindow(process_id);
  COPYDATASTRUCT data{};
  data.dwData = static_cast<ULONG_PTR>(wcstoull(argv[3], nullptr, 0));
  data.cbData = static_cast<DWORD>(payload.size());
  data.lpData = payload.data();
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                          5000, &answer) == 0 ||
      answer == 0) {
    return 4;
  }
  return 0;
}

int Broadcast(int argc, wchar_t** argv) {
  if (argc != 2) {
    return 1;
  }
  AllowSetForegroundWindow(ASFW_ANY);
  const UINT activate = RegisterWindowMessageW(L"ZODEzedev.Activate");
  PostMessageW(HWND_BROADCAST, activate, static_cast<WPARAM>(wcstoull(argv[1], nullptr, 10)), 0);
  return 0;
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  int argc = __argc - 1;
  wchar_t** argv = __wargv + 1;
  HostSteps steps;
  if (!steps.Run(&argc, &argv)) {
    return 1;
  }
  const bool broadcast = argc > 0 && wcscmp(argv[0], L"--broadcast") == 0;
  if (broadcast) {
    --argc;
    ++argv;
  }
  if (argc < 1) {
    return 1;
  }
  HANDLE mutex = CreateMutexW(nullptr, TRUE, argv[0]);
  const bool running = GetLastError() == ERROR_ALREADY_EXISTS;
  int code = 2;
  if (running) {
    code = broadcast ? Broadcast(argc, argv) : HandOver(argc, argv);
  }
  if (mutex != nullptr) {
    CloseHandle(mutex);
  }
  return code;
}
