// The entry point of a stand-in application (data\app.so).
//
// The stand-in engine loads app.so with LoadLibraryW and calls its exported
// StandinAppMain once, on the UI thread, while creating the view controller.
// The application plays the part of the Dart side: it sends and receives
// binary channel messages through the host API below and paints the view.
#ifndef STANDIN_INCLUDE_STANDIN_APP_H_
#define STANDIN_INCLUDE_STANDIN_APP_H_

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STANDIN_APP_ABI_VERSION 1u
#define STANDIN_APP_ENTRY_NAME "StandinAppMain"

typedef struct StandinEngine StandinEngine;
// One per message delivered to the application; answered exactly once.
typedef struct StandinResponse StandinResponse;

// Reply to a message the application sent. data is null and size 0 for an
// empty reply (no handler on the host side, or not implemented).
typedef void (*StandinReplyFn)(const uint8_t* data, size_t size, void* user_data);
// A message from the host. The application must pass `response` to
// respond() exactly once, now or later on the UI thread.
typedef void (*StandinMessageFn)(const char* channel,
                                 const uint8_t* data,
                                 size_t size,
                                 StandinResponse* response,
                                 void* user_data);

// What the engine offers the application. Every function is called on the
// UI thread; deliveries are asynchronous and in order.
typedef struct StandinHostApi {
  uint32_t abi_version;
  StandinEngine* engine;
  // reply may be null: the host's answer is then dropped.
  void (*send)(StandinEngine* engine,
               const char* channel,
               const uint8_t* data,
               size_t size,
               StandinReplyFn reply,
               void* user_data);
  // handler null removes the channel's handler.
  void (*set_message_handler)(StandinEngine* engine,
                              const char* channel,
                              StandinMessageFn handler,
                              void* user_data);
  void (*respond)(StandinEngine* engine,
                  StandinResponse* response,
                  const uint8_t* data,
                  size_t size);
  // Asks for a new frame; paint() then runs asynchronously.
  void (*schedule_frame)(StandinEngine* engine);
  // The engine's view (a child of the host's top-level window once placed).
  HWND (*view_window)(StandinEngine* engine);
  // How often the host made the engine reload the system fonts.
  uint32_t (*font_reload_count)(StandinEngine* engine);
} StandinHostApi;

// Filled in by StandinAppMain.
typedef struct StandinApp {
  void* user_data;
  // Draws one frame into an offscreen device context of the view's size.
  void (*paint)(void* user_data, HDC dc, int width, int height);
  // The engine is going away; no host function may be called after this.
  void (*shutdown)(void* user_data);
} StandinApp;

// Returns 0 when the application started; any other value makes the view
// controller's creation fail. argv holds argc UTF-8 strings (null if argc is
// 0) that stay valid only during the call.
typedef int (*StandinAppMainFn)(const StandinHostApi* host,
                                int argc,
                                const char* const* argv,
                                StandinApp* app);

#ifdef __cplusplus
}
#endif

#endif  // STANDIN_INCLUDE_STANDIN_APP_H_
