// Textures that the host would draw for the application. The stand-in
// renders none: its registrar (FlutterDesktopRegistrarGetTextureRegistrar)
// registers no texture and knows no texture id.
#ifndef STANDIN_INCLUDE_FLUTTER_TEXTURE_REGISTRAR_H_
#define STANDIN_INCLUDE_FLUTTER_TEXTURE_REGISTRAR_H_

#include <stdbool.h>
#include <stdint.h>

#include "flutter_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopTextureRegistrar* FlutterDesktopTextureRegistrarRef;
// What a texture is made of; the stand-in knows no kind of texture.
typedef struct FlutterDesktopTextureInfo FlutterDesktopTextureInfo;
typedef void (*FlutterDesktopOnTextureUnregistered)(void* user_data);

// The new texture's id, -1 when none could be registered.
FLUTTER_EXPORT int64_t FlutterDesktopTextureRegistrarRegisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar,
    const FlutterDesktopTextureInfo* info);
FLUTTER_EXPORT bool FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
    FlutterDesktopTextureRegistrarRef texture_registrar,
    int64_t texture_id);
// `callback` runs once the texture is gone.
FLUTTER_EXPORT void FlutterDesktopTextureRegistrarUnregisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar,
    int64_t texture_id,
    FlutterDesktopOnTextureUnregistered callback,
    void* user_data);

#ifdef __cplusplus
}
#endif

#endif  // STANDIN_INCLUDE_FLUTTER_TEXTURE_REGISTRAR_H_
