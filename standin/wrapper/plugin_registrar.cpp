// The plug-in registrar and its manager, and the texture registrar over the
// engine's flat functions.
#include "flutter/plugin_registrar.h"

#include <utility>

#include "binary_messenger_impl.h"

namespace flutter {

namespace {

// Passes each texture id operation straight to the engine's texture registrar through its flat
// functions.
class TextureRegistrarImpl : public TextureRegistrar {
 public:
  explicit TextureRegistrarImpl(FlutterDesktopTextureRegistrarRef registrar)
      : registrar_(registrar) {}

  bool MarkTextureFrameAvailable(int64_t texture_id) override {
    return FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(registrar_, texture_id);
  }

  void UnregisterTexture(int64_t texture_id, std::function<void()> callback) override {
    // The callback goes to the heap so its address can travel through the engine as user data; the
    // release below hands it over.
    auto pending = std::make_unique<std::function<void()>>(std::move(callback));
    FlutterDesktopTextureRegistrarUnregisterExternalTexture(
        registrar_, texture_id,
        [](void* user_data) {
          // Takes that function back, so it is deleted when this lambda returns, whether or not it
          // was set.
          std::unique_ptr<std::function<void()>> done(
              static_cast<std::function<void()>*>(user_data));
          // An unset callback is allowed and is simply skipped.
          if (*done) {
            (*done)();
          }
        },
        pending.release());
  }

 private:
  FlutterDesktopTextureRegistrarRef registrar_;
};

}  // namespace

// The messenger and texture wrappers are built from the handles the engine returns for this
// registrar.
PluginRegistrar::PluginRegistrar(FlutterDesktopPluginRegistrarRef core_registrar)
    : registrar_(core_registrar),
      messenger_(std::make_unique<BinaryMessengerImpl>(
          FlutterDesktopPluginRegistrarGetMessenger(core_registrar))),
      texture_registrar_(std::make_unique<TextureRegistrarImpl>(
          FlutterDesktopRegistrarGetTextureRegistrar(core_registrar))) {}

PluginRegistrar::~PluginRegistrar() {
  // Before the messenger: the plug-ins' channels use it as they go.
  ClearPlugins();
}

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) {
  plugins_.insert(std::move(plugin));
}

void PluginRegistrar::ClearPlugins() {
  plugins_.clear();
}

PluginRegistrarManager* PluginRegistrarManager::GetInstance() {
  // Made once and never deleted, so the destruction handler can reach it whenever the engine calls
  // it.
  static PluginRegistrarManager* instance = new PluginRegistrarManager();
  return instance;
}

void PluginRegistrarManager::OnRegistrarDestroyed(FlutterDesktopPluginRegistrarRef registrar) {
  PluginRegistrarManager* manager = GetInstance();
  const auto found = manager->registrars_.find(registrar);
  // A registrar this module never made, or one already dropped by Reset, is ignored.
  if (found == manager->registrars_.end()) {
    return;
  }
  // Out of the map first: a plug-in going may look its registrar up.
  std::unique_ptr<PluginRegistrar> going = std::move(found->second);
  // The registrar itself is destroyed only when `going` leaves scope, after its entry is already
  // gone.
  manager->registrars_.erase(found);
}

}  // namespace flutter
