/*
 * Builds the function table handed to the application. Each entry takes the StandinEngine it is
 * given, follows that struct's engine pointer, and forwards to the matching FlutterDesktopEngine
 * method. A null StandinEngine, or one whose engine is null, makes the message and frame calls do
 * nothing; the two queries then return null and zero.
 */
#include "host_api.h"

#include "engine.h"

namespace standin {

namespace {

// Every entry calls this first, so a null StandinEngine and a null engine inside it are handled
// the same way.
FlutterDesktopEngine* EngineOf(StandinEngine* engine) {
  return engine == nullptr ? nullptr : engine->engine;
}

void Send(StandinEngine* engine,
          const char* channel,
          const uint8_t* data,
          size_t size,
          StandinReplyFn reply,
          void* user_data) {
  if (FlutterDesktopEngine* target = EngineOf(engine)) {
    target->SendToHost(channel, data, size, reply, user_data);
  }
}

void SetMessageHandler(StandinEngine* engine,
                       const char* channel,
                       StandinMessageFn handler,
                       void* user_data) {
  if (FlutterDesktopEngine* target = EngineOf(engine)) {
    target->SetAppHandler(channel, handler, user_data);
  }
}

void Respond(StandinEngine* engine, StandinResponse* response, const uint8_t* data, size_t size) {
  if (FlutterDesktopEngine* target = EngineOf(engine)) {
    target->RespondToHost(response, data, size);
  }
}

void ScheduleFrame(StandinEngine* engine) {
  if (FlutterDesktopEngine* target = EngineOf(engine)) {
    target->ScheduleFrame();
  }
}

HWND ViewWindow(StandinEngine* engine) {
  FlutterDesktopEngine* target = EngineOf(engine);
  return target == nullptr ? nullptr : target->view_window();
}

uint32_t FontReloadCount(StandinEngine* engine) {
  FlutterDesktopEngine* target = EngineOf(engine);
  return target == nullptr ? 0 : target->font_reload_count();
}

}  // namespace

// api.engine is the pointer each entry takes back as its first argument. Every entry is filled, so
// none is left null.
StandinHostApi MakeHostApi(StandinEngine* engine) {
  StandinHostApi api{};
  api.abi_version = STANDIN_APP_ABI_VERSION;
  api.engine = engine;
  api.send = &Send;
  api.set_message_handler = &SetMessageHandler;
  api.respond = &Respond;
  api.schedule_frame = &ScheduleFrame;
  api.view_window = &ViewWindow;
  api.font_reload_count = &FontReloadCount;
  return api;
}

}  // namespace standin
