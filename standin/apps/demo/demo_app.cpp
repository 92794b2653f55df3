// The demo application: it paints a still picture of the main screen and, as
// the real application may, answers the close button by quitting.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "demo_painter.h"
#include "standin_app.h"

namespace {

constexpr int kStarted = 0;
constexpr int kFailed = 1;
constexpr char kChannel[] = "app/desktop";

// Method calls in the standard method codec: the name as a string value
// (type 7, one-byte length), then the arguments (0 = null).
constexpr char kCloseRequested[] = "closeRequested";
constexpr uint8_t kQuitCall[] = {7, 4, 'q', 'u', 'i', 't', 0};

const StandinHostApi* host_api = nullptr;

bool IsCallTo(const uint8_t* data, size_t size, const char* method) {
  const size_t length = std::strlen(method);
  return size >= 2 + length && data[0] == 7 && data[1] == length &&
         std::memcmp(data + 2, method, length) == 0;
}

void OnHostMessage(const char* /*channel*/,
                   const uint8_t* data,
                   size_t size,
                   StandinResponse* response,
                   void* /*user_data*/) noexcept {
  host_api->respond(host_api->engine, response, nullptr, 0);
  if (IsCallTo(data, size, kCloseRequested)) {
    host_api->send(host_api->engine, kChannel, kQuitCall, sizeof(kQuitCall), nullptr, nullptr);
  }
}

void Paint(void* /*user_data*/, HDC dc, int width, int height) noexcept {
  demo::PaintMainScreen(dc, width, height);
}

void Shutdown(void* /*user_data*/) noexcept {
  host_api = nullptr;
}

}  // namespace

extern "C" __declspec(dllexport) int StandinAppMain(const StandinHostApi* host,
                                                    int /*argc*/,
                                                    const char* const* /*argv*/,
                                                    StandinApp* app) noexcept {
  if (host == nullptr || app == nullptr || host->abi_version != STANDIN_APP_ABI_VERSION) {
    return kFailed;
  }
  host_api = host;
  app->user_data = nullptr;
  app->paint = &Paint;
  app->shutdown = &Shutdown;
  host->set_message_handler(host->engine, kChannel, &OnHostMessage, nullptr);
  host->schedule_frame(host->engine);
  return kStarted;
}
