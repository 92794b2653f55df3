#include <flutter/dart_project.h>
#include <flutter_windows.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/hand_over.h"
#include "common/unique_handle.h"
#include "common/window_geometry.h"
#include "runner/command_line.h"
#include "runner/console.h"
#include "runner/flutter_window.h"
#include "runner/instance.h"
#include "runner/message_loop.h"
#include "update/update_settings.h"

namespace {

constexpr wchar_t kTitle[] = L"Tovarin";
constexpr wchar_t kEngineLibrary[] = L"flutter_windows.dll";
constexpr Win32Window::Size kWindowSize{820, 680};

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
  SetUpDiagnosticConsole();

  // Whatever the apartment's state, start-up goes on.
  ScopedComApartment com;

  flutter::DartProject project(L"data");
  std::vector<std::string> arguments = ReadCommandLineArguments();
  // Refused before anything is claimed, started or handed over.
  if (!IsAcceptedLinkStart(arguments, LinkScheme())) {
    return 1;
  }
  const uint64_t instance_id = ComputeInstanceId(arguments);

  InstanceClaim instance = ClaimInstance(instance_id);
  if (!instance.is_running_instance) {
    // Closed before the hand-off, which may wait: a lingering handle would
    // keep the name alive after the running instance has gone.
    instance.mutex.reset();
    HandOffToRunningInstance(instance_id, HandOver{std::move(arguments), ReadWorkingDirectory()});
    return 0;
  }

  const bool start_hidden = HasStartHiddenArgument(arguments);
  // Kept for an update's restart, which starts in the install folder.
  std::vector<std::string> restart_arguments = WithFullDataDirectories(arguments);
  project.set_dart_entrypoint_arguments(std::move(arguments));

  // The engine library is delay-loaded, so that a second start never maps it.
  // Loaded here, a missing or broken one ends the start as an engine that
  // cannot be created does, not with an exception at its first call.
  UniqueHModule engine_library(::LoadLibraryW(kEngineLibrary));
  if (!engine_library) {
    (void)instance.mutex.release();
    com.Abandon();
    return 1;
  }

  FlutterWindow window(project, instance_id, start_hidden, std::move(restart_arguments),
                       BuildUpdateSettings());
  if (!window.Create(kTitle, CenteredOnPrimaryWorkArea(), kWindowSize)) {
    // The mutex stays held and COM initialised until the process ends.
    (void)instance.mutex.release();
    com.Abandon();
    return 1;
  }
  window.SetQuitWhenDestroyed(true);

  const int exit_code = RunMessageLoop();
  // A loop that failed leaves the window up: it goes, and the engine with it,
  // before COM does. After a normal end it is gone already.
  window.Destroy();

  instance.mutex.reset();
  com.Uninitialize();
  return exit_code;
}
