/*
 * Wraps one engine handle. The constructor turns a DartProject into the flat creation properties
 * and builds a messenger wrapper over the engine's messenger. The destructor destroys the engine
 * unless RelinquishEngine has handed it to another owner. A single next-frame callback is kept in
 * a member and reached through OnNextFrame, with this object as user data.
 */
#include "flutter/flutter_engine.h"

#include <string>
#include <utility>
#include <vector>

#include "binary_messenger_impl.h"

namespace flutter {

FlutterEngine::FlutterEngine(const DartProject& project) {
  // These are pointers into the project's own strings, so the project must outlive the create
  // call.
  std::vector<const char*> argv;
  for (const std::string& argument : project.dart_entrypoint_arguments()) {
    argv.push_back(argument.c_str());
  }
  FlutterDesktopEngineProperties properties{};
  properties.assets_path = project.assets_path().c_str();
  properties.icu_data_path = project.icu_data_path().c_str();
  properties.aot_library_path = project.aot_library_path().c_str();
  properties.dart_entrypoint = project.dart_entrypoint().c_str();
  properties.dart_entrypoint_argc = static_cast<int>(argv.size());
  properties.dart_entrypoint_argv = argv.empty() ? nullptr : argv.data();
  properties.gpu_preference = NoPreference;
  properties.ui_thread_policy = Default;
  engine_ = FlutterDesktopEngineCreate(&properties);
  // A failed creation leaves engine_ and messenger_ null, so messenger() then returns null.
  if (engine_ != nullptr) {
    messenger_ = std::make_unique<BinaryMessengerImpl>(FlutterDesktopEngineGetMessenger(engine_));
  }
}

FlutterEngine::~FlutterEngine() {
  // The messenger's handlers go while the engine still knows them.
  messenger_.reset();
  if (owns_engine_ && engine_ != nullptr) {
    FlutterDesktopEngineDestroy(engine_);
  }
}

BinaryMessenger* FlutterEngine::messenger() {
  return messenger_.get();
}

void FlutterEngine::SetNextFrameCallback(std::function<void()> callback) {
  next_frame_callback_ = std::move(callback);
  // A null callback unregisters. This object is the user data, so it must stay alive while a
  // callback is registered.
  FlutterDesktopEngineSetNextFrameCallback(engine_, next_frame_callback_ ? &OnNextFrame : nullptr,
                                           this);
}

void FlutterEngine::OnNextFrame(void* user_data) {
  auto* self = static_cast<FlutterEngine*>(user_data);
  // Taken out first: the callback may register the next one.
  std::function<void()> callback = std::move(self->next_frame_callback_);
  self->next_frame_callback_ = nullptr;
  if (callback) {
    callback();
  }
}

void FlutterEngine::ReloadSystemFonts() {
  FlutterDesktopEngineReloadSystemFonts(engine_);
}

FlutterDesktopPluginRegistrarRef FlutterEngine::GetRegistrarForPlugin(
    const std::string& plugin_name) {
  return FlutterDesktopEngineGetPluginRegistrar(engine_, plugin_name.c_str());
}

FlutterDesktopEngineRef FlutterEngine::RelinquishEngine() {
  // Only the duty to destroy moves: engine_ is kept, so the messenger and other calls still reach
  // the engine.
  owns_engine_ = false;
  return engine_;
}

}  // namespace flutter
