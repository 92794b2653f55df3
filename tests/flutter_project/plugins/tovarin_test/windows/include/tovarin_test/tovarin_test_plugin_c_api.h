/*
 * Declares the plug-in's C registration entry, which is exported from the build that defines
 * FLUTTER_PLUGIN_IMPL and imported everywhere else.
 */
#ifndef TOVARIN_TEST_PLUGIN_C_API_H_
#define TOVARIN_TEST_PLUGIN_C_API_H_

#include <flutter_plugin_registrar.h>

#ifdef FLUTTER_PLUGIN_IMPL
#define FLUTTER_PLUGIN_EXPORT __declspec(dllexport)
#else
#define FLUTTER_PLUGIN_EXPORT __declspec(dllimport)
#endif

#if defined(__cplusplus)
extern "C" {
#endif

// With C linkage the name is not mangled, so the generated registrant can link to it.
FLUTTER_PLUGIN_EXPORT void TovarinTestPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // TOVARIN_TEST_PLUGIN_C_API_H_
