// The demo application: it only paints a still picture of the main screen
// and takes no part in any channel.
#include <windows.h>

#include "demo_painter.h"
#include "standin_app.h"

namespace {

constexpr int kStarted = 0;
constexpr int kFailed = 1;

void Paint(void* /*user_data*/, HDC dc, int width, int height) noexcept {
  demo::PaintMainScreen(dc, width, height);
}

void Shutdown(void* /*user_data*/) noexcept {}

}  // namespace

extern "C" __declspec(dllexport) int StandinAppMain(const StandinHostApi* host,
                                                    int /*argc*/,
                                                    const char* const* /*argv*/,
                                                    StandinApp* app) noexcept {
  if (host == nullptr || app == nullptr || host->abi_version != STANDIN_APP_ABI_VERSION) {
    return kFailed;
  }
  app->user_data = nullptr;
  app->paint = &Paint;
  app->shutdown = &Shutdown;
  host->schedule_frame(host->engine);
  return kStarted;
}
