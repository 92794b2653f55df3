#ifndef STANDIN_WRAPPER_FLUTTER_FLUTTER_ENGINE_H_
#define STANDIN_WRAPPER_FLUTTER_FLUTTER_ENGINE_H_

#include <functional>
#include <memory>
#include <string>

#include "binary_messenger.h"
#include "dart_project.h"
#include "flutter_windows.h"
#include "plugin_registry.h"

namespace flutter {

class BinaryMessengerImpl;

// An engine made from a project. It runs nothing until a view controller
// takes it over. Plug-ins register with it as a registry.
class FlutterEngine : public PluginRegistry {
 public:
  explicit FlutterEngine(const DartProject& project);
  ~FlutterEngine() override;

  FlutterEngine(const FlutterEngine&) = delete;
  FlutterEngine& operator=(const FlutterEngine&) = delete;

  // Valid for this object's life; nothing may be sent through it after the
  // engine has gone, but answers to earlier messages are then dropped. Null
  // when the engine could not be created.
  BinaryMessenger* messenger();

  // Runs `callback` once, after the next frame has been painted.
  void SetNextFrameCallback(std::function<void()> callback);

  void ReloadSystemFonts();

  // The engine's one registrar, whatever the name. Not while the engine
  // could not be created.
  FlutterDesktopPluginRegistrarRef GetRegistrarForPlugin(const std::string& plugin_name) override;

  // Hands the engine to a view controller: from now on this object no longer
  // destroys it.
  FlutterDesktopEngineRef RelinquishEngine();

 private:
  friend class FlutterViewController;

  static void OnNextFrame(void* user_data);

  FlutterDesktopEngineRef engine_ = nullptr;
  bool owns_engine_ = true;
  std::unique_ptr<BinaryMessengerImpl> messenger_;
  std::function<void()> next_frame_callback_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_FLUTTER_ENGINE_H_
