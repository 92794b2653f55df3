// Flat C interface of the engine library (flutter_windows.dll).
//
// The host reaches the engine only through these functions and the client
// wrapper built on top of them. Everything here is called on the thread that
// runs the message loop; the engine calls back on that thread too.
#ifndef STANDIN_INCLUDE_FLUTTER_WINDOWS_H_
#define STANDIN_INCLUDE_FLUTTER_WINDOWS_H_

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#ifdef FLUTTER_ENGINE_IMPLEMENTATION
#define FLUTTER_EXPORT __declspec(dllexport)
#else
#define FLUTTER_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopEngine* FlutterDesktopEngineRef;
typedef struct FlutterDesktopViewController* FlutterDesktopViewControllerRef;
typedef struct FlutterDesktopView* FlutterDesktopViewRef;
typedef struct FlutterDesktopMessenger* FlutterDesktopMessengerRef;
typedef struct FlutterDesktopMessageResponseHandle FlutterDesktopMessageResponseHandle;

// What the engine needs to start the application. Relative paths resolve
// against the folder of the executable, not the working directory.
typedef struct {
  const wchar_t* assets_path;
  const wchar_t* icu_data_path;
  const wchar_t* aot_library_path;
  // Empty or null: the application's default entry point.
  const char* dart_entrypoint;
  int dart_entrypoint_argc;
  // Null when dart_entrypoint_argc is 0.
  const char** dart_entrypoint_argv;
} FlutterDesktopEngineProperties;

// A message from the application to the host.
typedef struct {
  size_t struct_size;
  const char* channel;
  const uint8_t* message;
  size_t message_size;
  // Answer it exactly once with FlutterDesktopMessengerSendResponse.
  const FlutterDesktopMessageResponseHandle* response_handle;
} FlutterDesktopMessage;

// An empty reply (data null, size 0) means the receiver had no handler or
// did not implement the method.
typedef void (*FlutterDesktopBinaryReply)(const uint8_t* data, size_t data_size, void* user_data);
typedef void (*FlutterDesktopMessageCallback)(FlutterDesktopMessengerRef,
                                              const FlutterDesktopMessage*,
                                              void* user_data);
typedef void (*FlutterDesktopVoidCallback)(void* user_data);

// Engine lifetime. A created engine runs nothing until a view controller
// is made for it.
FLUTTER_EXPORT FlutterDesktopEngineRef
FlutterDesktopEngineCreate(const FlutterDesktopEngineProperties* properties);
FLUTTER_EXPORT bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine);
FLUTTER_EXPORT FlutterDesktopMessengerRef
FlutterDesktopEngineGetMessenger(FlutterDesktopEngineRef engine);
FLUTTER_EXPORT void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine);
// The callback runs once, on the UI thread, after the next frame the view
// has painted; a later registration replaces an earlier one.
FLUTTER_EXPORT void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                                             FlutterDesktopVoidCallback callback,
                                                             void* user_data);

// View controller: takes ownership of the engine, starts the application and
// creates its view. Null when the application files cannot be loaded.
// A failed creation does NOT take the engine: the caller still destroys it
// with FlutterDesktopEngineDestroy.
FLUTTER_EXPORT FlutterDesktopViewControllerRef
FlutterDesktopViewControllerCreate(int width, int height, FlutterDesktopEngineRef engine);
// Ends the view and the engine it owns.
FLUTTER_EXPORT void FlutterDesktopViewControllerDestroy(FlutterDesktopViewControllerRef controller);
FLUTTER_EXPORT FlutterDesktopEngineRef
FlutterDesktopViewControllerGetEngine(FlutterDesktopViewControllerRef controller);
FLUTTER_EXPORT FlutterDesktopViewRef
FlutterDesktopViewControllerGetView(FlutterDesktopViewControllerRef controller);
FLUTTER_EXPORT void FlutterDesktopViewControllerForceRedraw(
    FlutterDesktopViewControllerRef controller);
// Offers a message of the top-level window to the engine. Returns true when
// the engine handled it, with the result in *result.
FLUTTER_EXPORT bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller,
    HWND hwnd,
    UINT message,
    WPARAM wparam,
    LPARAM lparam,
    LRESULT* result);

FLUTTER_EXPORT HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view);

// DPI of a monitor, 96 meaning 100 %.
FLUTTER_EXPORT UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor);
// Re-binds the engine's own standard streams after the host opened a console.
FLUTTER_EXPORT void FlutterDesktopResyncOutputStreams(void);

// Messaging. Messages and replies are delivered asynchronously, in order, on
// the UI thread. After the engine is gone every call here is a no-op.
FLUTTER_EXPORT bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                                const char* channel,
                                                const uint8_t* message,
                                                size_t message_size);
FLUTTER_EXPORT bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                                         const char* channel,
                                                         const uint8_t* message,
                                                         size_t message_size,
                                                         FlutterDesktopBinaryReply reply,
                                                         void* user_data);
FLUTTER_EXPORT void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger,
    const FlutterDesktopMessageResponseHandle* handle,
    const uint8_t* data,
    size_t data_length);
// A null callback removes the channel's handler; messages to a channel with
// no handler get an empty reply.
FLUTTER_EXPORT void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                                       const char* channel,
                                                       FlutterDesktopMessageCallback callback,
                                                       void* user_data);

#ifdef __cplusplus
}
#endif

#endif  // STANDIN_INCLUDE_FLUTTER_WINDOWS_H_
