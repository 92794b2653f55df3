#include "runner/console.h"

#include <flutter_windows.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

namespace {

// Points `stream` at the console; when that fails, falls back to making its
// descriptor a copy of standard output's.
void ReopenOnConsole(FILE* stream, int descriptor) {
  FILE* reopened = nullptr;
  if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) {
    (void)_dup2(_fileno(stdout), descriptor);
  }
}

}  // namespace

void SetUpDiagnosticConsole() {
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
    OpenDebugConsole();
  }
}

void OpenDebugConsole() {
  if (!::AllocConsole()) {
    return;
  }
  ReopenOnConsole(stdout, 1);
  ReopenOnConsole(stderr, 2);
  std::ios::sync_with_stdio(true);
  FlutterDesktopResyncOutputStreams();
}
