// Exported helpers that need no engine.
#include <shellscalingapi.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "flutter_windows.h"

namespace {

const UINT kDefaultDpi = 96;

void ReopenOnConsole(FILE* stream) {
  FILE* reopened = nullptr;
  // On failure the stream stays closed: there is no better place to write.
  static_cast<void>(freopen_s(&reopened, "CONOUT$", "w", stream));
}

}  // namespace

UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor) {
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (monitor == nullptr || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) ||
      dpi_x == 0) {
    return kDefaultDpi;
  }
  return dpi_x;
}

void FlutterDesktopResyncOutputStreams(void) {
  // The library links its own C++ standard streams (and, built with a static
  // runtime, its own C streams), which the host reopening its streams does
  // not move. Without a console there is nothing to follow.
  if (GetConsoleCP() == 0) {
    return;
  }
  ReopenOnConsole(stdout);
  ReopenOnConsole(stderr);
  std::ios::sync_with_stdio(true);
  std::cout.clear();
  std::cerr.clear();
  std::clog.clear();
}
