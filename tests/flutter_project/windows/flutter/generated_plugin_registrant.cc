//
//  Generated file. Do not edit.
//

// clang-format off

#include "generated_plugin_registrant.h"

#include <tovarin_test/tovarin_test_plugin_c_api.h>

void RegisterPlugins(flutter::PluginRegistry* registry) {
  TovarinTestPluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("TovarinTestPluginCApi"));
}
