#ifndef STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
#define STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_

#include <windows.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "flutter_view.h"
#include "flutter_windows.h"
#include "plugin_registrar.h"

namespace flutter {

// Handles a message of the application's top-level window, or answers
// nothing to let it go on.
using WindowProcDelegate = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// The registrar a Windows plug-in gets: the engine's view, and the top-level
// window's messages, which the engine offers to the delegates after its own
// handling and in the order they were registered.
class PluginRegistrarWindows : public PluginRegistrar {
 public:
  explicit PluginRegistrarWindows(FlutterDesktopPluginRegistrarRef core_registrar)
      : PluginRegistrar(core_registrar) {
    FlutterDesktopViewRef view = FlutterDesktopPluginRegistrarGetView(core_registrar);
    if (view != nullptr) {
      view_ = std::make_unique<FlutterView>(view);
    }
  }

  ~PluginRegistrarWindows() override {
    // The plug-ins may unregister their delegates as they go.
    ClearPlugins();
    if (!delegates_.empty()) {
      delegates_.clear();
      FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(registrar(),
                                                                        &OnTopLevelWindowProc);
    }
  }

  PluginRegistrarWindows(const PluginRegistrarWindows&) = delete;
  PluginRegistrarWindows& operator=(const PluginRegistrarWindows&) = delete;

  // Null when the engine has no view.
  FlutterView* GetView() { return view_.get(); }

  // An id for UnregisterTopLevelWindowProcDelegate.
  int RegisterTopLevelWindowProcDelegate(WindowProcDelegate delegate) {
    if (delegates_.empty()) {
      FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(registrar(),
                                                                      &OnTopLevelWindowProc, this);
    }
    const int id = next_delegate_id_++;
    delegates_[id] = std::move(delegate);
    return id;
  }

  void UnregisterTopLevelWindowProcDelegate(int proc_id) {
    if (delegates_.erase(proc_id) != 0 && delegates_.empty()) {
      FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(registrar(),
                                                                        &OnTopLevelWindowProc);
    }
  }

 private:
  static bool OnTopLevelWindowProc(HWND window,
                                   UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   void* user_data,
                                   LRESULT* result) {
    auto* self = static_cast<PluginRegistrarWindows*>(user_data);
    // By id, looked up afresh each time: a delegate may unregister itself or
    // others while it runs.
    int previous = 0;
    for (auto next = self->delegates_.upper_bound(previous); next != self->delegates_.end();
         next = self->delegates_.upper_bound(previous)) {
      previous = next->first;
      // A copy: the delegate may unregister itself while it runs.
      const WindowProcDelegate delegate = next->second;
      if (std::optional<LRESULT> handled = delegate(window, message, wparam, lparam)) {
        *result = *handled;
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<FlutterView> view_;
  std::map<int, WindowProcDelegate> delegates_;
  int next_delegate_id_ = 1;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
