// The exported engine and view controller functions.
#include "flutter_windows.h"

#include <memory>

#include "engine.h"

struct FlutterDesktopViewController {
  std::unique_ptr<FlutterDesktopEngine> engine;
};

FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* properties) {
  if (properties == nullptr) {
    return nullptr;
  }
  return FlutterDesktopEngine::Create(*properties).release();
}

bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  if (engine == nullptr) {
    return false;
  }
  delete engine;
  return true;
}

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(FlutterDesktopEngineRef engine) {
  return engine == nullptr ? nullptr : engine->messenger();
}

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine) {
  if (engine != nullptr) {
    engine->ReloadSystemFonts();
  }
}

void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                              FlutterDesktopVoidCallback callback,
                                              void* user_data) {
  if (engine != nullptr) {
    engine->SetNextFrameCallback(callback, user_data);
  }
}

FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(int width,
                                                                   int height,
                                                                   FlutterDesktopEngineRef engine) {
  if (engine == nullptr || !engine->Run(width, height)) {
    return nullptr;
  }
  auto* controller = new FlutterDesktopViewController();
  controller->engine.reset(engine);
  return controller;
}

void FlutterDesktopViewControllerDestroy(FlutterDesktopViewControllerRef controller) {
  delete controller;
}

FlutterDesktopEngineRef FlutterDesktopViewControllerGetEngine(
    FlutterDesktopViewControllerRef controller) {
  return controller == nullptr ? nullptr : controller->engine.get();
}

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  return controller == nullptr ? nullptr : controller->engine->view();
}

void FlutterDesktopViewControllerForceRedraw(FlutterDesktopViewControllerRef controller) {
  if (controller != nullptr) {
    controller->engine->ScheduleFrame();
  }
}

bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef /*controller*/,
    HWND /*hwnd*/,
    UINT /*message*/,
    WPARAM /*wparam*/,
    LPARAM /*lparam*/,
    LRESULT* /*result*/) {
  // The view keeps no state tied to the top-level window: it has no text
  // input, accessibility tree or DPI-dependent layout of its own, and resizes
  // reach it through WM_SIZE once the host moves it. So every message goes on
  // to the host's own handling.
  return false;
}

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  return view == nullptr ? nullptr : view->window();
}

bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                 const char* channel,
                                 const uint8_t* message,
                                 size_t message_size) {
  if (messenger == nullptr || messenger->engine == nullptr) {
    return false;
  }
  return messenger->engine->SendToApp(channel, message, message_size, nullptr, nullptr);
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                          const char* channel,
                                          const uint8_t* message,
                                          size_t message_size,
                                          FlutterDesktopBinaryReply reply,
                                          void* user_data) {
  if (messenger == nullptr || messenger->engine == nullptr) {
    return false;
  }
  return messenger->engine->SendToApp(channel, message, message_size, reply, user_data);
}

void FlutterDesktopMessengerSendResponse(FlutterDesktopMessengerRef messenger,
                                         const FlutterDesktopMessageResponseHandle* handle,
                                         const uint8_t* data,
                                         size_t data_length) {
  if (messenger != nullptr && messenger->engine != nullptr) {
    messenger->engine->RespondToApp(handle, data, data_length);
  }
}

void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                        const char* channel,
                                        FlutterDesktopMessageCallback callback,
                                        void* user_data) {
  if (messenger != nullptr && messenger->engine != nullptr) {
    messenger->engine->SetHostHandler(channel, callback, user_data);
  }
}
