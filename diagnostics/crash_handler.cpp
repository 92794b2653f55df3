#include "diagnostics/crash_handler.h"

#include <signal.h>
#include <stdlib.h>

#include <exception>
#include <string>
#include <string_view>

#include "common/unique_handle.h"
#include "diagnostics/crash_dumps.h"
#include "diagnostics/crash_kind.h"
#include "diagnostics/locations.h"
#include "diagnostics/log.h"
#include "diagnostics/minidump.h"

namespace {

constexpr SIZE_T kHelperStackBytes = SIZE_T{1024} * 1024;

struct CrashReport {
  EXCEPTION_POINTERS* exception = nullptr;
  DWORD thread_id = 0;
  DWORD code = 0;
  // std::terminate with an exception in flight: one that nobody caught.
  bool uncaught_exception = false;
};

struct CrashHandling {
  uint64_t instance_id = 0;
  UniqueKernelHandle helper;
  // The thread that writes the report: the helper, or the crashed thread itself when there is no
  // helper.
  DWORD reporter_thread_id = 0;
  CrashReport report;
  volatile LONG crashing = 0;
};

// Never freed: a crash may come at any time until the process is gone.
CrashHandling* handling = nullptr;

// A log line built in place: the crash path allocates nothing before the dump, since the heap
// may be what broke.
class FixedLine {
 public:
  explicit FixedLine(LogLevel level) {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    char time[kLogTimeLength];
    FormatLogTime(now, time);
    Append(std::string_view(time, kLogTimeLength));
    Append(" ");
    Append(LogLevelName(level));
    Append(" ");
  }

  FixedLine& Append(std::string_view text) {
    for (const char c : text) {
      Put(c);
    }
    return *this;
  }

  // Host-made names only, which are ASCII.
  FixedLine& Append(std::wstring_view name) {
    for (const wchar_t c : name) {
      Put(c > 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    }
    return *this;
  }

  FixedLine& Decimal(uint64_t value) {
    char digits[20];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) {
      Put(digits[--count]);
    }
    return *this;
  }

  FixedLine& Hex(uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    Append("0x");
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
      Put(kDigits[(value >> shift) & 0xf]);
    }
    return *this;
  }

  void WriteTo(Logger& log) {
    buffer_[length_++] = '\r';
    buffer_[length_++] = '\n';
    log.WriteUnbuffered(std::string_view(buffer_, length_));
  }

 private:
  static constexpr size_t kCapacity = 512;

  // Leaves room for the line's end.
  void Put(char c) {
    if (length_ < kCapacity - 2) {
      buffer_[length_++] = c;
    }
  }

  char buffer_[kCapacity];
  size_t length_ = 0;
};

void LogCrash(Logger& log, const CrashReport& report) {
  const CrashKind kind = DescribeCrash(report.code);
  const auto address = reinterpret_cast<uint64_t>(
      report.exception != nullptr ? report.exception->ExceptionRecord->ExceptionAddress : nullptr);
  FixedLine line(LogLevel::kError);
  line.Append("crash kind=").Append(kind.name).Append(" code=").Hex(report.code, 8);
  line.Append(" address=").Hex(address, 16);
  if (kind.exit_code != report.code) {
    line.Append(" exit=").Decimal(kind.exit_code);
  }
  if (report.uncaught_exception) {
    line.Append(" exception=yes");
  }
  line.WriteTo(log);
}

void WriteReport(uint64_t instance_id, const CrashReport& report) {
  Logger* log = ProcessLog();
  if (log != nullptr) {
    LogCrash(*log, report);
  }
  const std::wstring folder = CrashFolder();
  if (folder.empty()) {
    return;
  }
  SYSTEMTIME now;
  ::GetSystemTime(&now);
  const std::wstring name = CrashDumpName(instance_id, now, ::GetCurrentProcessId());
  const MinidumpResult dump =
      WriteMinidump(folder + L"\\" + name, report.thread_id, report.exception);
  PruneCrashDumps(folder);
  if (log == nullptr) {
    return;
  }
  if (dump.bytes > 0) {
    FixedLine(LogLevel::kError)
        .Append("crash-dump file=")
        .Append(name)
        .Append(" bytes=")
        .Decimal(dump.bytes)
        .WriteTo(*log);
  } else {
    FixedLine(LogLevel::kError)
        .Append("crash-dump-failed call=")
        .Append(dump.failed_call.view())
        .Append(" error=")
        .Decimal(dump.error)
        .WriteTo(*log);
  }
}

DWORD WINAPI ReportOnResume(void* parameter) {
  auto* state = static_cast<CrashHandling*>(parameter);
  WriteReport(state->instance_id, state->report);
  return 0;
}

[[noreturn]] void EndProcess(DWORD exit_code) {
  (void)::TerminateProcess(::GetCurrentProcess(), exit_code);
  // TerminateProcess on this process does not come back; should it, nothing runs on.
  for (;;) {
    ::Sleep(INFINITE);
  }
}

[[noreturn]] void ReportAndEnd(EXCEPTION_POINTERS* exception, bool uncaught_exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  CrashHandling* state = handling;
  if (state == nullptr) {
    EndProcess(DescribeCrash(code).exit_code);
  }
  if (::GetCurrentThreadId() == state->reporter_thread_id) {
    // The report itself crashed: end as the crash being reported would have.
    EndProcess(DescribeCrash(state->report.code).exit_code);
  }
  if (::InterlockedExchange(&state->crashing, 1) != 0) {
    // Another thread crashed first; its report ends the process.
    for (;;) {
      ::Sleep(INFINITE);
    }
  }
  state->report = CrashReport{exception, ::GetCurrentThreadId(), code, uncaught_exception};
  if (state->helper && ::ResumeThread(state->helper.get()) != static_cast<DWORD>(-1)) {
    // Whatever the wait's outcome, the process ends now.
    (void)::WaitForSingleObject(state->helper.get(), kCrashReportTimeoutMs);
  } else {
    state->reporter_thread_id = ::GetCurrentThreadId();
    WriteReport(state->instance_id, state->report);
  }
  EndProcess(DescribeCrash(code).exit_code);
}

// The runtime's failures come with no exception: one is made up here, with the host's code and
// this thread's context, so that the dump shows where it happened.
[[noreturn]] void ReportRuntimeFailure(DWORD code, bool uncaught_exception = false) {
  CONTEXT context{};
  ::RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  EXCEPTION_POINTERS pointers{&record, &context};
  ReportAndEnd(&pointers, uncaught_exception);
}

// A thread that overflowed its stack has a page or two left: not enough to call the handlers of
// its frames, which the unhandled-exception filter comes after. Vectored handlers run first.
LONG WINAPI OnStackOverflow(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  ReportAndEnd(exception, false);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (IsUnhandledGccThrow(record->ExceptionCode, record->ExceptionFlags)) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  ReportAndEnd(exception, false);
}

void OnAbortSignal(int) {
  ReportRuntimeFailure(kAbortCode);
}

void OnTerminate() {
  ReportRuntimeFailure(kTerminateCode, std::current_exception() != nullptr);
}

void OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t) {
  ReportRuntimeFailure(kInvalidParameterCode);
}

#ifdef _MSC_VER
void __cdecl OnPureVirtualCall() {
  ReportRuntimeFailure(kPureVirtualCallCode);
}
#endif

}  // namespace

#ifndef _MSC_VER
// GCC's runtime calls this for a pure virtual call; this definition takes the place of its own.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own name, replaced on purpose.
extern "C" void __cxa_pure_virtual() {
  ReportRuntimeFailure(kPureVirtualCallCode);
}
#endif

void InstallCrashHandling(uint64_t instance_id) {
  auto* state = new CrashHandling();
  state->instance_id = instance_id;
  handling = state;

  // The runtime's own filter, replaced here, only continued GCC's exceptions; this one does too.
  (void)::SetUnhandledExceptionFilter(&OnUnhandledException);
  // Kept for the life of the process.
  (void)::AddVectoredExceptionHandler(1, &OnStackOverflow);
  (void)signal(SIGABRT, &OnAbortSignal);
  (void)std::set_terminate(&OnTerminate);
  (void)_set_invalid_parameter_handler(&OnInvalidParameter);
#if defined(__MINGW32__) && !defined(_UCRT)
  // MinGW's _set_invalid_parameter_handler keeps the handler to itself; the C runtime DLL
  // reports to its own, where it offers one (Wine's does not).
  if (HMODULE runtime = ::GetModuleHandleW(L"msvcrt.dll")) {
    using SetHandlerFn = _invalid_parameter_handler(__cdecl*)(_invalid_parameter_handler);
    const auto set_handler = reinterpret_cast<SetHandlerFn>(
        reinterpret_cast<void*>(::GetProcAddress(runtime, "_set_invalid_parameter_handler")));
    if (set_handler != nullptr) {
      (void)set_handler(&OnInvalidParameter);
    }
  }
#endif
  // The runtime's messages (abort's among them) go to standard error, never a message box that
  // would hold the process before the report.
  (void)_set_error_mode(_OUT_TO_STDERR);
#ifdef _MSC_VER
  (void)_set_purecall_handler(&OnPureVirtualCall);
  (void)_set_abort_behavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
#endif
}

void StartCrashReporter() {
  CrashHandling* state = handling;
  if (state == nullptr || state->helper) {
    return;
  }
  // Suspended until a crash: a thread that has run costs Wine about a mebibyte of resident
  // memory, a suspended one a fraction of it.
  DWORD thread_id = 0;
  state->helper.reset(::CreateThread(nullptr, kHelperStackBytes, &ReportOnResume, state,
                                     CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION,
                                     &thread_id));
  if (state->helper) {
    state->reporter_thread_id = thread_id;
  }
}
