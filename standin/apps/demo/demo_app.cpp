// The demo application's entry point. Without options it runs until "Quit"
// is chosen in the tray menu; with --tour it shows every service by itself
// and quits (--tour-shots=FOLDER saves screenshots on the way); with
// --quit-on-close closing the window quits.
#include <windows.h>

#include <memory>

#include "demo.h"
#include "demo_options.h"
#include "demo_system.h"
#include "demo_tour.h"
#include "standin_app.h"

namespace {

constexpr int kStarted = 0;
constexpr int kFailed = 1;

struct AppState {
  std::shared_ptr<demo::Demo> demo;
  std::unique_ptr<demo::Tour> tour;
};

void Paint(void* user_data, HDC dc, int width, int height) noexcept {
  static_cast<AppState*>(user_data)->demo->Paint(dc, width, height);
}

void Shutdown(void* user_data) noexcept {
  const std::unique_ptr<AppState> state(static_cast<AppState*>(user_data));
  if (state->tour) {
    state->tour->Stop();
  }
  state->demo->Shutdown();
}

}  // namespace

extern "C" __declspec(dllexport) int StandinAppMain(const StandinHostApi* host,
                                                    int argc,
                                                    const char* const* argv,
                                                    StandinApp* app) noexcept {
  if (host == nullptr || app == nullptr || host->abi_version != STANDIN_APP_ABI_VERSION ||
      argc < 0 || (argc > 0 && argv == nullptr)) {
    return kFailed;
  }
  const demo::Options options = demo::ParseOptions(argc, argv);
  auto state = std::make_unique<AppState>();
  state->demo = std::make_shared<demo::Demo>(host, options.quit_on_close);
  state->demo->Start();
  if (options.tour) {
    state->tour = std::make_unique<demo::Tour>(state->demo, options);
    if (!state->tour->Start()) {
      demo::Log("the tour could not start");
      return kFailed;
    }
  }
  app->user_data = state.release();
  app->paint = &Paint;
  app->shutdown = &Shutdown;
  return kStarted;
}
