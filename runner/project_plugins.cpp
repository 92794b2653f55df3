#include "runner/project_plugins.h"

#include "diagnostics/log.h"

#ifdef TOVARIN_REGISTER_PLUGINS
#include "generated_plugin_registrant.h"
#endif

void RegisterProjectPlugins(flutter::FlutterEngine& engine) {
#ifdef TOVARIN_REGISTER_PLUGINS
  // Each plug-in's library is mapped here, at its first call (delay-loaded), so a second start
  // that hands over never maps one.
  RegisterPlugins(&engine);
  LogEvent(LogLevel::kInfo, "plugins-registered", {{"count", TOVARIN_PROJECT_PLUGIN_COUNT}});
#else
  (void)engine;
#endif
}
