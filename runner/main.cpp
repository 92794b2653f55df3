#include <flutter/dart_project.h>
#include <flutter_windows.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/hand_over.h"
#include "common/unique_handle.h"
#include "common/window_geometry.h"
#include "diagnostics/crash_handler.h"
#include "diagnostics/log.h"
#include "diagnostics/startup_timeline.h"
#include "runner/command_line.h"
#include "runner/console.h"
#include "runner/flutter_window.h"
#include "runner/instance.h"
#include "runner/library_search.h"
#include "runner/message_loop.h"
#include "tovarin_version.h"
#include "update/update_settings.h"

namespace {

constexpr wchar_t kTitle[] = L"Tovarin";
constexpr Win32Window::Size kWindowSize{820, 680};

// What every start says about itself: counts, never the arguments' text. A start that ends at
// once (`exit_code` set) says so on the same line.
void LogStart(size_t argument_count, bool hidden, LogLiteral instance, int exit_code = -1) {
  const DWORD process = ::GetCurrentProcessId();
  if (exit_code < 0) {
    LogEvent(LogLevel::kInfo, "start",
             {{"version", TOVARIN_VERSION_TEXT},
              {"process", process},
              {"hidden", hidden},
              {"arguments", argument_count},
              {"instance", instance}});
    return;
  }
  LogEvent(LogLevel::kInfo, "start",
           {{"version", TOVARIN_VERSION_TEXT},
            {"process", process},
            {"hidden", hidden},
            {"arguments", argument_count},
            {"instance", instance},
            {"exit", exit_code}});
}

int LogExit(int exit_code) {
  LogLeftOutCounts();
  LogEvent(exit_code == 0 ? LogLevel::kInfo : LogLevel::kError, "exit", {{"code", exit_code}});
  return exit_code;
}

Win32Window::Point CenteredOnPrimaryWorkArea() {
  RECT work_area{};
  // On failure the zero rectangle simply places the window at the origin.
  (void)::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  const UINT dpi =
      FlutterDesktopGetDpiForMonitor(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  const LogicalPoint origin = CenteredOrigin(work_area, dpi, kWindowSize.width, kWindowSize.height);
  return {origin.x, origin.y};
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  MarkStartup(StartupMark::kEntry);
  SetUpDiagnosticConsole();
  MarkStartup(StartupMark::kConsole);

  flutter::DartProject project(L"data");
  std::vector<std::string> arguments = ReadCommandLineArguments();
  const uint64_t instance_id = ComputeInstanceId(arguments);
  MarkStartup(StartupMark::kCommandLine);
  InstallCrashHandling(instance_id);
  MarkStartup(StartupMark::kCrashHandling);

  // Refused before anything is claimed, started or handed over.
  if (!IsAcceptedLinkStart(arguments, LinkScheme())) {
    OpenProcessLog(instance_id, LogFile::Mode::kAppendOnly);
    LogStart(arguments.size(), HasStartHiddenArgument(arguments), "refused-link", 1);
    return 1;
  }

  InstanceClaim instance = ClaimInstance(instance_id);
  HandOff hand_off = HandOff::kHandedOver;
  // A running instance that is closing refuses the hand-over; this start then
  // waits for it to go and becomes the instance itself, with its own
  // arguments (a link included). Twice at most: a start that loses the claim
  // to another hands over to that one.
  for (int attempt = 0; attempt < 2 && !instance.is_running_instance; ++attempt) {
    // Closed before the hand-off, which may wait: a lingering handle would
    // keep the name alive after the running instance has gone.
    instance.mutex.reset();
    hand_off = HandOffToRunningInstance(instance_id, HandOver{arguments, ReadWorkingDirectory()});
    if (hand_off != HandOff::kInstanceClosing ||
        !WaitForInstanceToEnd(instance_id, kClosingInstanceWaitMs)) {
      break;
    }
    instance = ClaimInstance(instance_id);
  }
  if (!instance.is_running_instance) {
    if (hand_off == HandOff::kInstanceClosing) {
      // The closing instance outlived the wait: as for any refusal.
      BroadcastActivation(instance_id);
    }
    // One line, appended to the running instance's log, which only that instance rotates.
    OpenProcessLog(instance_id, LogFile::Mode::kAppendOnly);
    LogStart(arguments.size(), HasStartHiddenArgument(arguments),
             hand_off == HandOff::kHandedOver        ? LogLiteral("handed-over")
             : hand_off == HandOff::kInstanceClosing ? LogLiteral("closing-outlived-wait")
                                                     : LogLiteral("broadcast"),
             0);
    return 0;
  }
  MarkStartup(StartupMark::kInstance);

  // Only the running instance needs COM (the program picker, the shell's
  // services), before the engine and its plugins: a second start neither
  // maps nor initialises it. Whatever the apartment's state, start-up goes on.
  ScopedComApartment com;
  MarkStartup(StartupMark::kCom);

  const bool start_hidden = HasStartHiddenArgument(arguments);
  OpenProcessLog(instance_id, LogFile::Mode::kRotating);
  LogStart(arguments.size(), start_hidden, "first");
  MarkStartup(StartupMark::kLogOpened);
  // Kept for an update's restart, which starts in the install folder.
  std::vector<std::string> restart_arguments = WithFullDataDirectories(arguments);
  project.set_dart_entrypoint_arguments(std::move(arguments));

  // The engine library is delay-loaded, so that a second start never maps it.
  // Loaded here, a missing or broken one ends the start as an engine that
  // cannot be created does, not with an exception at its first call.
  UniqueHModule engine_library(
      ::LoadLibraryExW(kEngineLibrary, nullptr, LibrarySearchFlags(kEngineLibraryName)));
  if (!engine_library) {
    LogEvent(LogLevel::kError, "engine-failed",
             {{"step", "load-library"}, {"error", ::GetLastError()}});
    (void)instance.mutex.release();
    com.Abandon();
    return LogExit(1);
  }
  MarkStartup(StartupMark::kEngineLibrary);

  FlutterWindow window(project, instance_id, start_hidden, std::move(restart_arguments),
                       BuildUpdateSettings());
  MarkStartup(StartupMark::kHandOverWindow);
  const Win32Window::Point origin = CenteredOnPrimaryWorkArea();
  MarkStartup(StartupMark::kPlacement);
  if (!window.Create(kTitle, origin, kWindowSize)) {
    LogEvent(LogLevel::kError, "engine-failed", {{"step", "create-view"}});
    // The mutex stays held and COM initialised until the process ends.
    (void)instance.mutex.release();
    com.Abandon();
    return LogExit(1);
  }
  LogEvent(LogLevel::kInfo, "engine-started");
  window.SetQuitWhenDestroyed(true);

  const int exit_code = RunMessageLoop();
  // A loop that failed leaves the window up: it goes, and the engine with it,
  // before COM does. After a normal end it is gone already.
  window.Destroy();

  instance.mutex.reset();
  com.Uninitialize();
  return LogExit(exit_code);
}
