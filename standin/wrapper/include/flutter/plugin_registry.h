#ifndef STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRY_H_
#define STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRY_H_

#include <string>

#include "flutter_plugin_registrar.h"

namespace flutter {

// What a project's generated registrant registers its plug-ins with.
class PluginRegistry {
 public:
  PluginRegistry() = default;
  virtual ~PluginRegistry() = default;

  PluginRegistry(const PluginRegistry&) = delete;
  PluginRegistry& operator=(const PluginRegistry&) = delete;

  // The registrar a plug-in registers with. The engine has one registrar
  // for all its plug-ins: the name is not looked at.
  virtual FlutterDesktopPluginRegistrarRef GetRegistrarForPlugin(
      const std::string& plugin_name) = 0;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRY_H_
