// The Flutter project's plug-ins, in a build made with one (TOVARIN_FLUTTER_PROJECT): the
// registrant that the Flutter tool generated registers each with the engine. Other builds have
// none and register nothing.
#ifndef RUNNER_PROJECT_PLUGINS_H_
#define RUNNER_PROJECT_PLUGINS_H_

#include <flutter/flutter_engine.h>

// Called once the view controller has its engine and view, before the window's parts exist: a
// plug-in's handler on the host's own channel is then replaced by the host's, and its
// top-level window delegates run after the parts have had each message.
void RegisterProjectPlugins(flutter::FlutterEngine& engine);

#endif  // RUNNER_PROJECT_PLUGINS_H_
