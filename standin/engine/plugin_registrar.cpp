// The plug-in registrar and its exported functions.
#include "plugin_registrar.h"

#include <algorithm>

#include "engine.h"

// engine_ is not owned; the texture registrar is made together with this registrar.
FlutterDesktopPluginRegistrar::FlutterDesktopPluginRegistrar(FlutterDesktopEngine* engine)
    : engine_(engine), texture_registrar_(new FlutterDesktopTextureRegistrar()) {}

FlutterDesktopPluginRegistrar::~FlutterDesktopPluginRegistrar() = default;

// Null and repeated handlers are ignored, so each handler runs at most once.
void FlutterDesktopPluginRegistrar::SetDestructionHandler(
    FlutterDesktopOnPluginRegistrarDestroyed handler) {
  if (handler == nullptr || std::find(destruction_handlers_.begin(), destruction_handlers_.end(),
                                      handler) != destruction_handlers_.end()) {
    return;
  }
  destruction_handlers_.push_back(handler);
}

// The flag is set before any handler runs, so a handler that leads back here, and any later call,
// returns at once.
void FlutterDesktopPluginRegistrar::RunDestructionHandlers() {
  if (destruction_handlers_ran_) {
    return;
  }
  destruction_handlers_ran_ = true;
  // A copy: a handler may set another while it runs; that one is not run.
  const std::vector<FlutterDesktopOnPluginRegistrarDestroyed> handlers = destruction_handlers_;
  for (FlutterDesktopOnPluginRegistrarDestroyed handler : handlers) {
    handler(this);
  }
}

// Unregistering first keeps one entry per function, moved to the end with the newer user_data.
// Registering A, B, A gives the order B, A.
void FlutterDesktopPluginRegistrar::RegisterDelegate(FlutterDesktopWindowProcCallback delegate,
                                                     void* user_data) {
  UnregisterDelegate(delegate);
  delegates_.push_back(Delegate{delegate, user_data});
}

void FlutterDesktopPluginRegistrar::UnregisterDelegate(FlutterDesktopWindowProcCallback delegate) {
  delegates_.erase(std::remove_if(delegates_.begin(), delegates_.end(),
                                  [delegate](const Delegate& d) { return d.function == delegate; }),
                   delegates_.end());
}

// Offers the message in registration order; the first delegate that returns true wins, and its
// result is written. Otherwise *result is untouched and false is returned.
bool FlutterDesktopPluginRegistrar::OfferToDelegates(HWND window,
                                                     UINT message,
                                                     WPARAM wparam,
                                                     LPARAM lparam,
                                                     LRESULT* result) {
  // The engine calls the delegates from inside its own window handling.
  const standin::OwnCallScope own_call(engine_->own_calls());
  // A copy of the order: a delegate may register or unregister delegates
  // while it runs.
  const std::vector<Delegate> order = delegates_;
  for (const Delegate& candidate : order) {
    // Looked up again so a delegate removed by an earlier one is skipped, and one registered again
    // runs with its current user_data. Delegates added during the loop are not in the copy and are
    // not offered this message.
    const auto current =
        std::find_if(delegates_.begin(), delegates_.end(),
                     [&candidate](const Delegate& d) { return d.function == candidate.function; });
    if (current == delegates_.end()) {
      continue;
    }
    // Copied out because the call may change delegates_ and invalidate `current`.
    const Delegate delegate = *current;
    LRESULT delegate_result = 0;
    if (delegate.function(window, message, wparam, lparam, delegate.user_data, &delegate_result)) {
      *result = delegate_result;
      return true;
    }
  }
  return false;
}

// The plug-in name is ignored: every plug-in gets the engine's single registrar.
FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine,
    const char* /*plugin_name*/) {
  return standin::Checked(engine, __func__)->plugin_registrar();
}

FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar) {
  return standin::Checked(registrar, __func__)->engine()->messenger();
}

FlutterDesktopTextureRegistrarRef FlutterDesktopRegistrarGetTextureRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  return standin::Checked(registrar, __func__)->texture_registrar();
}

void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopOnPluginRegistrarDestroyed callback) {
  standin::Checked(registrar, __func__)->SetDestructionHandler(callback);
}

FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar) {
  return standin::Checked(registrar, __func__)->engine()->view();
}

FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetViewById(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopViewId view_id) {
  FlutterDesktopEngine* engine = standin::Checked(registrar, __func__)->engine();
  // Only id 0 maps to the engine's one view; any other id gives null.
  return view_id == 0 ? engine->view() : nullptr;
}

void FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate,
    void* user_data) {
  // Checked before the handle, so a null delegate ends the process even with a valid registrar.
  if (delegate == nullptr) {
    standin::EndOnFault(__func__, "null delegate");
  }
  standin::Checked(registrar, __func__)->RegisterDelegate(delegate, user_data);
}

void FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate) {
  // A delegate that is not registered removes nothing.
  standin::Checked(registrar, __func__)->UnregisterDelegate(delegate);
}
