// Exported functions for what the stand-in does not offer: running without
// a view, plug-ins, other windows, textures. The engine's functions check
// their handle like any other, then answer a plain failure.
#include <cstdint>
#include <limits>

#include "engine.h"
#include "flutter_texture_registrar.h"
#include "flutter_windows.h"
#include "handles.h"

bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine, const char* /*entry_point*/) {
  (void)standin::Checked(engine, __func__);
  return false;
}

uint64_t FlutterDesktopEngineProcessMessages(FlutterDesktopEngineRef engine) {
  (void)standin::Checked(engine, __func__);
  return std::numeric_limits<uint64_t>::max();
}

FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine,
    const char* /*plugin_name*/) {
  (void)standin::Checked(engine, __func__);
  return nullptr;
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

// No texture registrar is ever handed out (there is no plug-in registrar to
// get one from), so whatever registrar arrives here is null or foreign.

int64_t FlutterDesktopTextureRegistrarRegisterExternalTexture(
    FlutterDesktopTextureRegistrarRef registrar,
    const FlutterDesktopTextureInfo* /*info*/) {
  standin::EndOnFault(__func__, registrar == nullptr ? "null texture registrar handle"
                                                     : "foreign texture registrar handle");
}

bool FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
    FlutterDesktopTextureRegistrarRef registrar,
    int64_t /*texture_id*/) {
  standin::EndOnFault(__func__, registrar == nullptr ? "null texture registrar handle"
                                                     : "foreign texture registrar handle");
}

void FlutterDesktopTextureRegistrarUnregisterExternalTexture(
    FlutterDesktopTextureRegistrarRef registrar,
    int64_t /*texture_id*/,
    FlutterDesktopOnTextureUnregistered /*callback*/,
    void* /*user_data*/) {
  standin::EndOnFault(__func__, registrar == nullptr ? "null texture registrar handle"
                                                     : "foreign texture registrar handle");
}
