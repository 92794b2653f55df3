// The exported engine, view controller and view functions.
#include "flutter_windows.h"

#include <memory>

#include "engine.h"
#include "handles.h"
#include "plugin_registrar.h"

struct FlutterDesktopViewController : standin::HandleObject<standin::HandleKind::kViewController> {
  std::unique_ptr<FlutterDesktopEngine> engine;
};

namespace {

// The real engine would be destroyed under its own frames, which crashes.
void RefuseDestructionInsideOwnCall(FlutterDesktopEngine* engine, const char* function) {
  if (engine != nullptr && engine->InsideOwnCall()) {
    standin::EndOnFault(function, "engine destroyed from inside its own call");
  }
}

FlutterDesktopEngine* UnownedEngine(FlutterDesktopEngineRef engine, const char* function) {
  if (standin::Checked(engine, function)->owned_by_controller()) {
    standin::EndOnFault(function, "engine owned by a view controller");
  }
  return engine;
}

}  // namespace

FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* properties) {
  if (properties == nullptr) {
    standin::EndOnFault(__func__, "null properties");
  }
  return FlutterDesktopEngine::Create(*properties).release();
}

bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  FlutterDesktopEngine* unowned = UnownedEngine(engine, __func__);
  RefuseDestructionInsideOwnCall(unowned, __func__);
  delete unowned;
  return true;
}

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(FlutterDesktopEngineRef engine) {
  return standin::Checked(engine, __func__)->messenger();
}

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine) {
  standin::Checked(engine, __func__)->ReloadSystemFonts();
}

void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                              FlutterDesktopVoidCallback callback,
                                              void* user_data) {
  standin::Checked(engine, __func__)->SetNextFrameCallback(callback, user_data);
}

FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(int width,
                                                                   int height,
                                                                   FlutterDesktopEngineRef engine) {
  // Taken whatever happens next: a failed creation destroys it here.
  std::unique_ptr<FlutterDesktopEngine> owned(UnownedEngine(engine, __func__));
  if (!owned->Run(width, height)) {
    return nullptr;
  }
  owned->set_owned_by_controller();
  auto* controller = new FlutterDesktopViewController();
  controller->engine = std::move(owned);
  return controller;
}

void FlutterDesktopViewControllerDestroy(FlutterDesktopViewControllerRef controller) {
  RefuseDestructionInsideOwnCall(standin::Checked(controller, __func__)->engine.get(), __func__);
  delete controller;
}

FlutterDesktopEngineRef FlutterDesktopViewControllerGetEngine(
    FlutterDesktopViewControllerRef controller) {
  return standin::Checked(controller, __func__)->engine.get();
}

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  return standin::Checked(controller, __func__)->engine->view();
}

void FlutterDesktopViewControllerForceRedraw(FlutterDesktopViewControllerRef controller) {
  standin::Checked(controller, __func__)->engine->ScheduleFrame();
}

bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller,
    HWND hwnd,
    UINT message,
    WPARAM wparam,
    LPARAM lparam,
    LRESULT* result) {
  FlutterDesktopEngine* engine = standin::Checked(controller, __func__)->engine.get();
  // The view keeps no state tied to the top-level window: it has no text
  // input, accessibility tree or DPI-dependent layout of its own, and resizes
  // reach it through WM_SIZE once the host moves it. Only the messages a test
  // chose are taken, as the real engine takes some; its own handling comes
  // before the plug-ins' delegates.
  if (engine->Consumes(message)) {
    *result = 0;
    return true;
  }
  return engine->plugin_registrar()->OfferToDelegates(hwnd, message, wparam, lparam, result);
}

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  return standin::Checked(view, __func__)->window();
}
