// A minimal application for the engine's tests. Channels it answers:
//   "echo"        the message itself;
//   "echo.relay"  sends the message to the host on "echo.relay" and answers
//                 with the host's reply;
//   "echo.args"   its entry-point arguments, joined by '\n';
//   "echo.fonts"  the font reload count, in decimal;
//   "echo.frames" how many frames it has painted, in decimal.
// The argument "--fail" makes its entry point fail. A test that runs the host
// in its own process speaks for the application through EchoSendToHost.
#include <windows.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "standin_app.h"

namespace {

struct EchoApp;

struct Relay {
  EchoApp* app;
  StandinResponse* response;
};

struct EchoApp {
  const StandinHostApi* host = nullptr;
  std::vector<std::string> arguments;
  unsigned frames = 0;
  // Relays still waiting for the host; whatever is left goes at shutdown.
  std::list<Relay> relays;
};

// The application this copy of the library runs, if any.
EchoApp* running_app = nullptr;

void Respond(EchoApp* app, StandinResponse* response, const std::string& text) {
  app->host->respond(app->host->engine, response, reinterpret_cast<const uint8_t*>(text.data()),
                     text.size());
}

void OnRelayReply(const uint8_t* data, size_t size, void* user_data) {
  auto* relay = static_cast<Relay*>(user_data);
  EchoApp* app = relay->app;
  app->host->respond(app->host->engine, relay->response, data, size);
  app->relays.remove_if([relay](const Relay& entry) { return &entry == relay; });
}

void OnMessage(const char* channel,
               const uint8_t* data,
               size_t size,
               StandinResponse* response,
               void* user_data) {
  auto* app = static_cast<EchoApp*>(user_data);
  const std::string name = channel;
  if (name == "echo") {
    app->host->respond(app->host->engine, response, data, size);
  } else if (name == "echo.relay") {
    app->relays.push_back(Relay{app, response});
    app->host->send(app->host->engine, "echo.relay", data, size, &OnRelayReply,
                    &app->relays.back());
  } else if (name == "echo.args") {
    std::string joined;
    for (const std::string& argument : app->arguments) {
      joined += (joined.empty() ? "" : "\n") + argument;
    }
    Respond(app, response, joined);
  } else if (name == "echo.fonts") {
    Respond(app, response, std::to_string(app->host->font_reload_count(app->host->engine)));
  } else if (name == "echo.frames") {
    Respond(app, response, std::to_string(app->frames));
  }
}

void Paint(void* user_data, HDC dc, int width, int height) {
  auto* app = static_cast<EchoApp*>(user_data);
  ++app->frames;
  RECT area{0, 0, width, height};
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

void Shutdown(void* user_data) {
  auto* app = static_cast<EchoApp*>(user_data);
  if (running_app == app) {
    running_app = nullptr;
  }
  delete app;
}

}  // namespace

extern "C" __declspec(dllexport) int StandinAppMain(const StandinHostApi* host,
                                                    int argc,
                                                    const char* const* argv,
                                                    StandinApp* app) {
  auto echo = std::make_unique<EchoApp>();
  echo->host = host;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fail") == 0) {
      return 1;
    }
    echo->arguments.emplace_back(argv[i]);
  }
  for (const char* channel : {"echo", "echo.relay", "echo.args", "echo.fonts", "echo.frames"}) {
    host->set_message_handler(host->engine, channel, &OnMessage, echo.get());
  }
  running_app = echo.get();
  app->user_data = echo.release();
  app->paint = &Paint;
  app->shutdown = &Shutdown;
  return 0;
}

// Sends `size` bytes to the host on `channel`, as the Dart side would, and
// hands the host's reply to `reply` (which may be null). Returns 0 when no
// application of this library runs, so nothing was sent.
extern "C" __declspec(dllexport) int EchoSendToHost(const char* channel,
                                                    const uint8_t* data,
                                                    size_t size,
                                                    StandinReplyFn reply,
                                                    void* user_data) {
  if (running_app == nullptr) {
    return 0;
  }
  running_app->host->send(running_app->host->engine, channel, data, size, reply, user_data);
  return 1;
}
