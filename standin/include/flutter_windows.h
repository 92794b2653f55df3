// Flat C interface of the engine library (flutter_windows.dll): the engine,
// its view controller and view.
//
// The host reaches the engine only through these functions and the client
// wrapper built on top of them. Everything here is called on the thread that
// runs the message loop; the engine calls back on that thread too.
//
// Every handle given to a function must be live: a null, freed or foreign
// one is a crash of the caller's making (the stand-in ends the process at
// once; see standin_engine.h).
#ifndef STANDIN_INCLUDE_FLUTTER_WINDOWS_H_
#define STANDIN_INCLUDE_FLUTTER_WINDOWS_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "flutter_export.h"
#include "flutter_messenger.h"
#include "flutter_plugin_registrar.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopEngine* FlutterDesktopEngineRef;
typedef struct FlutterDesktopViewController* FlutterDesktopViewControllerRef;
typedef struct FlutterDesktopView* FlutterDesktopViewRef;

typedef void (*FlutterDesktopVoidCallback)(void* user_data);

// Which graphics adapter the engine should render with.
typedef enum {
  NoPreference,
  LowPowerPreference,
  HighPerformancePreference,
} FlutterDesktopGpuPreference;

// Which thread runs the application's code.
typedef enum {
  Default,
  RunOnPlatformThread,
  RunOnSeparateThread,
} FlutterDesktopUIThreadPolicy;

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
  // The stand-in has no adapter to choose and runs the application on the
  // platform thread whatever the policy. Zero is each one's default.
  FlutterDesktopGpuPreference gpu_preference;
  FlutterDesktopUIThreadPolicy ui_thread_policy;
} FlutterDesktopEngineProperties;

// Engine lifetime. A created engine runs nothing until a view controller
// is made for it. An engine that a view controller took may not be
// destroyed here.
FLUTTER_EXPORT FlutterDesktopEngineRef
FlutterDesktopEngineCreate(const FlutterDesktopEngineProperties* properties);
FLUTTER_EXPORT bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine);
// Runs the engine without a view. The stand-in only runs with one: false.
FLUTTER_EXPORT bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine,
                                            const char* entry_point);
// Runs the engine's due work for a caller with a message loop of its own;
// answers the nanoseconds until more is due. The stand-in's work arrives as
// messages to a window of its own, so nothing is ever due here.
FLUTTER_EXPORT uint64_t FlutterDesktopEngineProcessMessages(FlutterDesktopEngineRef engine);
// No reference is given: see FlutterDesktopMessengerAddRef.
FLUTTER_EXPORT FlutterDesktopMessengerRef
FlutterDesktopEngineGetMessenger(FlutterDesktopEngineRef engine);
// The engine's one registrar; the name is not looked at. It lives as long as
// the engine.
FLUTTER_EXPORT FlutterDesktopPluginRegistrarRef
FlutterDesktopEngineGetPluginRegistrar(FlutterDesktopEngineRef engine, const char* plugin_name);
FLUTTER_EXPORT void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine);
// The callback runs once, on the UI thread, after the next frame the view
// has painted; a later registration replaces an earlier one.
FLUTTER_EXPORT void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                                             FlutterDesktopVoidCallback callback,
                                                             void* user_data);
// Offers a message of a top-level window other than the view's to the
// engine. The stand-in keeps no such windows: false, not handled.
FLUTTER_EXPORT bool FlutterDesktopEngineProcessExternalWindowMessage(FlutterDesktopEngineRef engine,
                                                                     HWND hwnd,
                                                                     UINT message,
                                                                     WPARAM wparam,
                                                                     LPARAM lparam,
                                                                     LRESULT* result);

// View controller: takes ownership of the engine, starts the application and
// creates its view. Null when the application files cannot be loaded.
// The engine is taken in either case: a failed creation destroys it at once,
// so the caller must not use or destroy it afterwards.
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
// the engine handled it, with the result in *result; the host's own handling
// must then not run.
FLUTTER_EXPORT bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller,
    HWND hwnd,
    UINT message,
    WPARAM wparam,
    LPARAM lparam,
    LRESULT* result);

FLUTTER_EXPORT HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view);

// Views are numbered; the one a view controller makes is number 0.
typedef int64_t FlutterDesktopViewId;

// The view of the registrar's engine; null while it has none.
FLUTTER_EXPORT FlutterDesktopViewRef
FlutterDesktopPluginRegistrarGetView(FlutterDesktopPluginRegistrarRef registrar);
FLUTTER_EXPORT FlutterDesktopViewRef
FlutterDesktopPluginRegistrarGetViewById(FlutterDesktopPluginRegistrarRef registrar,
                                         FlutterDesktopViewId view_id);

// A delegate for the top-level window's messages: true when it handled the
// message, with the result in *result.
typedef bool (*FlutterDesktopWindowProcCallback)(HWND hwnd,
                                                 UINT message,
                                                 WPARAM wparam,
                                                 LPARAM lparam,
                                                 void* user_data,
                                                 LRESULT* result);

// Delegates are kept by function. FlutterDesktopViewControllerHandleTopLevelWindowProc
// offers each message to the engine's own handling first, then to the
// delegates in the order they were registered; the first that handles it
// ends the chain. Registering a function again moves it to the end with its
// new user data.
FLUTTER_EXPORT void FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate,
    void* user_data);
FLUTTER_EXPORT void FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate);

// DPI of a monitor, 96 meaning 100 %.
FLUTTER_EXPORT UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor);
// Re-binds the engine's own standard streams after the host opened a console.
FLUTTER_EXPORT void FlutterDesktopResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif  // STANDIN_INCLUDE_FLUTTER_WINDOWS_H_
