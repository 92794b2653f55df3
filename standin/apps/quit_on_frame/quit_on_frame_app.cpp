// Calls "quit" on "app/desktop" as soon as it has painted its first frame:
// the application side of the start-up benchmark.
#include <standin_app.h>

#include <cstdint>

namespace {

// The standard method codec's encoding of the call "quit" with no arguments:
// string "quit", then null.
constexpr uint8_t kQuitCall[] = {7, 4, 'q', 'u', 'i', 't', 0};

struct QuitOnFrame {
  const StandinHostApi* host = nullptr;
  bool sent = false;
};

QuitOnFrame app_state;

void Paint(void* user_data, HDC dc, int width, int height) {
  auto* app = static_cast<QuitOnFrame*>(user_data);
  RECT area{0, 0, width, height};
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (!app->sent) {
    app->sent = true;
    app->host->send(app->host->engine, "app/desktop", kQuitCall, sizeof(kQuitCall), nullptr,
                    nullptr);
  }
}

void Shutdown(void* user_data) {
  static_cast<QuitOnFrame*>(user_data)->host = nullptr;
}

}  // namespace

extern "C" __declspec(dllexport) int StandinAppMain(const StandinHostApi* host,
                                                    int,
                                                    const char* const*,
                                                    StandinApp* app) {
  app_state = QuitOnFrame{host, false};
  app->user_data = &app_state;
  app->paint = Paint;
  app->shutdown = Shutdown;
  return 0;
}
