/*
 * Finds the C++ Windows registrar that wraps the C registrar handle and passes it a new
 * TovarinTestPlugin, which the registrar then owns through AddPlugin.
 */
#include "include/tovarin_test/tovarin_test_plugin_c_api.h"

#include <flutter/plugin_registrar_windows.h>

#include <memory>

#include "tovarin_test_plugin.h"

void TovarinTestPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  flutter::PluginRegistrarWindows* windows_registrar =
      flutter::PluginRegistrarManager::GetInstance()->GetRegistrar<flutter::PluginRegistrarWindows>(
          registrar);
  windows_registrar->AddPlugin(
      std::make_unique<tovarin_test::TovarinTestPlugin>(windows_registrar));
}
