// Installs the host's crash handling and log, then fails in a way that belongs to this module's
// own C++ runtime: the host's handlers for these are its module's, so a test can only see them
// work from inside a module that has them.
//
//   runtime_crash.exe <kind> <instance id> [inline | at-exit]
//
// With "inline" no reporter thread is started, as in a second start: the crashed thread writes
// the report itself. With "at-exit" the failure comes while the process ends: from a function
// registered with atexit before the crash folder is first asked for (as the host asks at its
// first frame), so that it runs after the static destructors of what was made since.
//
//   terminate          std::terminate
//   throw              an exception thrown out of a window procedure that the message loop
//                      dispatched, as the engine runs a channel handler
//   pure-virtual-call  a pure virtual call from a destructor
//   invalid-parameter  the C runtime's invalid-parameter handler, called as the runtime calls
//                      it (MinGW's msvcrt.dll never does: Wine's offers no handler to set)
//   access-violation   a write through a null pointer
//
// Exit codes: those of the crash; 2 bad usage.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "diagnostics/crash_handler.h"
#include "diagnostics/locations.h"
#include "diagnostics/log.h"

// GCC's noipa, where clang has no such attribute: there, optimising nothing in the function
// keeps the call as it is written.
#if defined(__clang__)
#define TOVARIN_NOT_SEEN_THROUGH __attribute__((noinline, optnone))
#else
#define TOVARIN_NOT_SEEN_THROUGH __attribute__((noipa))
#endif

// Outside the anonymous namespace: a hierarchy that the compiler cannot see whole is one it
// cannot devirtualise, and so the call from the destructor stays a call through the vtable.
class CrashingBase {
 public:
  virtual ~CrashingBase() { CallRun(); }
  virtual void Run() = 0;
  TOVARIN_NOT_SEEN_THROUGH void CallRun() { Run(); }
};

class CrashingDerived : public CrashingBase {
 public:
  void Run() override {}
};

namespace {

int* volatile null_target = nullptr;

LRESULT CALLBACK ThrowingProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    throw std::runtime_error("runtime_crash: thrown out of a window procedure");
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void ThrowFromDispatchedMessage() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &ThrowingProcedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"TOVARIN_RUNTIME_CRASH";
  if (::RegisterClassW(&window_class) == 0) {
    return;
  }
  HWND window = ::CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, window_class.hInstance, nullptr);
  if (window == nullptr || !::PostMessageW(window, WM_APP, 0, 0)) {
    return;
  }
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::DispatchMessageW(&message);
  }
}

void Fail(const std::wstring& kind) {
  if (kind == L"terminate") {
    std::terminate();
  } else if (kind == L"throw") {
    ThrowFromDispatchedMessage();
  } else if (kind == L"pure-virtual-call") {
    CrashingDerived derived;
  } else if (kind == L"invalid-parameter") {
    _get_invalid_parameter_handler()(nullptr, nullptr, nullptr, 0, 0);
  } else if (kind == L"access-violation") {
    *null_target = 1;
  }
}

// The command line's own text, which the C runtime keeps until the process is gone.
const wchar_t* kind_at_exit = nullptr;

void FailAtExit() {
  Fail(kind_at_exit);
  // Still here: the failure did not end the process.
  ::ExitProcess(2);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring when = argc == 4 ? argv[3] : L"";
  if (argc != 3 && !(argc == 4 && (when == L"inline" || when == L"at-exit"))) {
    return 2;
  }
  const uint64_t instance_id = std::wcstoull(argv[2], nullptr, 10);
  InstallCrashHandling(instance_id);
  if (when != L"inline") {
    StartCrashReporter();
  }
  OpenProcessLog(instance_id, LogFile::Mode::kRotating);
  LogEvent(LogLevel::kInfo, "runtime-crash-start");

  if (when == L"at-exit") {
    kind_at_exit = argv[1];
    if (std::atexit(&FailAtExit) != 0) {
      return 2;
    }
    (void)CrashFolder();
    return 0;
  }
  Fail(argv[1]);
  return 2;
}
