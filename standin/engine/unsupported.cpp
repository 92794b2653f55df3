// Exported functions for what the stand-in does not offer: running without
// a view, other windows, textures. The engine's functions check
// their handle like any other, then answer a plain failure.
#include <cstdint>
#include <limits>

#include "engine.h"
#include "flutter_texture_registrar.h"
#include "flutter_windows.h"
#include "handles.h"
#include "plugin_registrar.h"

bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine, const char* /*entry_point*/) {
  (void)standin::Checked(engine, __func__);
  return false;
}

uint64_t FlutterDesktopEngineProcessMessages(FlutterDesktopEngineRef engine) {
  (void)standin::Checked(engine, __func__);
  return std::numeric_limits<uint64_t>::max();
}

bool FlutterDesktopEngineProcessExternalWindowMessage(FlutterDesktopEngineRef engine,
                                                      HWND /*hwnd*/,
                                                      UINT /*message*/,
                                                      WPARAM /*wparam*/,
                                                      LPARAM /*lparam*/,
                                                      LRESULT* /*result*/) {
  (void)standin::Checked(engine, __func__);
  return false;
}

// The texture registrar is handed out (plug-ins ask for it when they
// register) but knows no kind of texture: none can be registered, so no id
// is ever known to it.

int64_t FlutterDesktopTextureRegistrarRegisterExternalTexture(
    FlutterDesktopTextureRegistrarRef registrar,
    const FlutterDesktopTextureInfo* /*info*/) {
  (void)standin::Checked(registrar, __func__);
  return -1;
}

bool FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
    FlutterDesktopTextureRegistrarRef registrar,
    int64_t /*texture_id*/) {
  (void)standin::Checked(registrar, __func__);
  return false;
}

void FlutterDesktopTextureRegistrarUnregisterExternalTexture(
    FlutterDesktopTextureRegistrarRef registrar,
    int64_t /*texture_id*/,
    FlutterDesktopOnTextureUnregistered /*callback*/,
    void* /*user_data*/) {
  (void)standin::Checked(registrar, __func__);
  standin::EndOnFault(__func__, "unknown texture id");
}
