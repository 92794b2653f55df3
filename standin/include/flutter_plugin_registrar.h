// Plug-in registration: one registrar per engine, whatever name a plug-in
// asks for, so every plug-in shares the engine's messenger (one namespace of
// channels). The window-specific parts (the view, top-level window-procedure
// delegates) are in flutter_windows.h.
#ifndef STANDIN_INCLUDE_FLUTTER_PLUGIN_REGISTRAR_H_
#define STANDIN_INCLUDE_FLUTTER_PLUGIN_REGISTRAR_H_

#include "flutter_export.h"
#include "flutter_messenger.h"
#include "flutter_texture_registrar.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopPluginRegistrar* FlutterDesktopPluginRegistrarRef;

// Runs once while the engine is destroyed: after its view is gone and after
// its messenger stopped taking sends (a send from here is dropped), before
// the registrar itself goes.
typedef void (*FlutterDesktopOnPluginRegistrarDestroyed)(FlutterDesktopPluginRegistrarRef);

// The engine's own messenger; no reference is given.
FLUTTER_EXPORT FlutterDesktopMessengerRef
FlutterDesktopPluginRegistrarGetMessenger(FlutterDesktopPluginRegistrarRef registrar);

FLUTTER_EXPORT FlutterDesktopTextureRegistrarRef
FlutterDesktopRegistrarGetTextureRegistrar(FlutterDesktopPluginRegistrarRef registrar);

// Handlers are kept by function: each module that registers its own function
// gets its own call, and setting a function again replaces its entry (and
// its place). A null callback is ignored.
FLUTTER_EXPORT void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopOnPluginRegistrarDestroyed callback);

#ifdef __cplusplus
}
#endif

#endif  // STANDIN_INCLUDE_FLUTTER_PLUGIN_REGISTRAR_H_
