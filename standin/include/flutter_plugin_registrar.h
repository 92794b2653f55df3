// Plug-in registration. The host registers no plug-ins and the stand-in
// hands out no registrar; the type exists for the engine's signature.
#ifndef STANDIN_INCLUDE_FLUTTER_PLUGIN_REGISTRAR_H_
#define STANDIN_INCLUDE_FLUTTER_PLUGIN_REGISTRAR_H_

#include "flutter_export.h"
#include "flutter_messenger.h"
#include "flutter_texture_registrar.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopPluginRegistrar* FlutterDesktopPluginRegistrarRef;

#ifdef __cplusplus
}
#endif

#endif  // STANDIN_INCLUDE_FLUTTER_PLUGIN_REGISTRAR_H_
