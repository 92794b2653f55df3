#ifndef STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRAR_H_
#define STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRAR_H_

#include <map>
#include <memory>
#include <set>

#include "binary_messenger.h"
#include "flutter_plugin_registrar.h"
#include "texture_registrar.h"

namespace flutter {

// A plug-in: whatever a registrar keeps alive for it until the engine goes.
class Plugin {
 public:
  virtual ~Plugin() = default;
};

// A plug-in's view of the engine's registrar: the messenger its channels use,
// the textures, and the plug-ins it owns.
class PluginRegistrar {
 public:
  // Asks the engine for the messenger and the texture registrar.
  explicit PluginRegistrar(FlutterDesktopPluginRegistrarRef core_registrar);
  virtual ~PluginRegistrar();

  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  // The engine's messenger: every plug-in's channels and the application's
  // share one namespace.
  BinaryMessenger* messenger() { return messenger_.get(); }

  TextureRegistrar* texture_registrar() { return texture_registrar_.get(); }

  // Owned until this registrar goes (or ClearPlugins).
  void AddPlugin(std::unique_ptr<Plugin> plugin);

 protected:
  FlutterDesktopPluginRegistrarRef registrar() const { return registrar_; }

  // Destroys the plug-ins now. A subclass whose members the plug-ins use
  // calls it first in its destructor.
  void ClearPlugins();

 private:
  FlutterDesktopPluginRegistrarRef registrar_;
  std::unique_ptr<BinaryMessenger> messenger_;
  std::unique_ptr<TextureRegistrar> texture_registrar_;
  std::set<std::unique_ptr<Plugin>> plugins_;
};

// The C++ registrar of each engine registrar, made on first use and deleted
// when the engine destroys its registrar. Each module that links the wrapper
// (each plug-in library) has its own manager and its own destruction handler.
class PluginRegistrarManager {
 public:
  static PluginRegistrarManager* GetInstance();

  PluginRegistrarManager(const PluginRegistrarManager&) = delete;
  PluginRegistrarManager& operator=(const PluginRegistrarManager&) = delete;

  // T derives from PluginRegistrar and is made from the engine's registrar.
  // The same engine registrar always gives the same object, which must have
  // been made as a T.
  template <class T>
  T* GetRegistrar(FlutterDesktopPluginRegistrarRef registrar_ref) {
    const auto found = registrars_.find(registrar_ref);
    if (found != registrars_.end()) {
      return static_cast<T*>(found->second.get());
    }
    auto made = std::make_unique<T>(registrar_ref);
    T* registrar = made.get();
    registrars_[registrar_ref] = std::move(made);
    FlutterDesktopPluginRegistrarSetDestructionHandler(registrar_ref, &OnRegistrarDestroyed);
    return registrar;
  }

  // Deletes every registrar this module made (for tests).
  void Reset() { registrars_.clear(); }

 private:
  PluginRegistrarManager() = default;

  static void OnRegistrarDestroyed(FlutterDesktopPluginRegistrarRef registrar);

  std::map<FlutterDesktopPluginRegistrarRef, std::unique_ptr<PluginRegistrar>> registrars_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRAR_H_
