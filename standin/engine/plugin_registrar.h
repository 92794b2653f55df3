// The engine's one plug-in registrar: the destruction handlers and the
// top-level window-procedure delegates of every plug-in, each kept by its
// function, and the texture registrar it hands out.
#ifndef STANDIN_ENGINE_PLUGIN_REGISTRAR_H_
#define STANDIN_ENGINE_PLUGIN_REGISTRAR_H_

#include <windows.h>

#include <memory>
#include <vector>

#include "flutter_plugin_registrar.h"
#include "flutter_texture_registrar.h"
#include "flutter_windows.h"
#include "handles.h"

struct FlutterDesktopEngine;

// Renders nothing: it stands for the engine's texture registrar, which the
// stand-in has no textures for.
struct FlutterDesktopTextureRegistrar
    : standin::HandleObject<standin::HandleKind::kTextureRegistrar> {};

struct FlutterDesktopPluginRegistrar
    : standin::HandleObject<standin::HandleKind::kPluginRegistrar> {
 public:
  explicit FlutterDesktopPluginRegistrar(FlutterDesktopEngine* engine);
  ~FlutterDesktopPluginRegistrar();

  FlutterDesktopPluginRegistrar(const FlutterDesktopPluginRegistrar&) = delete;
  FlutterDesktopPluginRegistrar& operator=(const FlutterDesktopPluginRegistrar&) = delete;

  FlutterDesktopEngine* engine() const { return engine_; }
  FlutterDesktopTextureRegistrar* texture_registrar() { return texture_registrar_.get(); }

  void SetDestructionHandler(FlutterDesktopOnPluginRegistrarDestroyed handler);
  // Each handler once, in the order first set; later calls do nothing.
  void RunDestructionHandlers();

  void RegisterDelegate(FlutterDesktopWindowProcCallback delegate, void* user_data);
  void UnregisterDelegate(FlutterDesktopWindowProcCallback delegate);
  // The delegates in order until one handles the message. A delegate that
  // an earlier one unregistered during this message is not called.
  bool OfferToDelegates(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

 private:
  struct Delegate {
    FlutterDesktopWindowProcCallback function;
    void* user_data;
  };

  FlutterDesktopEngine* engine_;
  // A handle object of its own, so that it is checked, and faults once freed,
  // like every other handle.
  std::unique_ptr<FlutterDesktopTextureRegistrar> texture_registrar_;
  std::vector<FlutterDesktopOnPluginRegistrarDestroyed> destruction_handlers_;
  bool destruction_handlers_ran_ = false;
  std::vector<Delegate> delegates_;
};

#endif  // STANDIN_ENGINE_PLUGIN_REGISTRAR_H_
