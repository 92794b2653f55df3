// engine_faults.exe CASE: commits one use of the engine library's handles,
// named by CASE, and ends with 0 if the library let it pass; a test reads
// how the library ended the process instead (tests/e2e/test_engine_faults.py).
// The cases "right" and "handler left" use every handle as they should and
// must end with 0. It runs beside flutter_windows.dll and echo_app.dll, as the
// unit tests do; a fresh process per case costs far less than a death test of
// the large unit-test executable.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "binary_messenger_impl.h"
#include "engine_test_support.h"
#include "flutter/binary_messenger.h"
#include "flutter/dart_project.h"
#include "flutter/flutter_view_controller.h"
#include "flutter_texture_registrar.h"
#include "flutter_windows.h"
#include "message_pump.h"

namespace {

using engine_test::AsBytes;
using engine_test::Bundle;

constexpr int kUsageError = 2;
constexpr int kSetUpError = 3;

FlutterDesktopEngineRef IdleEngine() {
  FlutterDesktopEngineRef engine = engine_test::CreateIdleEngine();
  if (engine == nullptr) {
    std::exit(kSetUpError);
  }
  return engine;
}

// A running engine, or the end of the case when none can be made.
class RunningEngine : public engine_test::RunningEngine {
 public:
  RunningEngine() {
    if (controller() == nullptr) {
      std::exit(kSetUpError);
    }
  }
};

void StoreResponseHandle(FlutterDesktopMessengerRef,
                         const FlutterDesktopMessage* message,
                         void* user_data) {
  *static_cast<const FlutterDesktopMessageResponseHandle**>(user_data) = message->response_handle;
}

// The application relays a message back to the host; its response handle
// arrives once the loop has run.
const FlutterDesktopMessageResponseHandle* RelayedResponseHandle(const RunningEngine& running) {
  static const FlutterDesktopMessageResponseHandle* handle = nullptr;
  FlutterDesktopMessengerSetCallback(running.messenger(), "echo.relay", &StoreResponseHandle,
                                     &handle);
  FlutterDesktopMessengerSend(running.messenger(), "echo.relay", AsBytes("x"), 1);
  if (!test_support::PumpUntil([] { return handle != nullptr; })) {
    std::exit(kSetUpError);
  }
  return handle;
}

// Sends "x" on "echo.relay" through the wrapper's messenger; the application
// relays it back to the host on the same channel, to whatever handles it
// there, once the loop runs.
void RelayThroughWrapper(flutter::FlutterViewController& controller, bool& handled) {
  controller.engine()->messenger()->Send("echo.relay", AsBytes("x"), 1);
  if (!test_support::PumpUntil([&handled] { return handled; })) {
    std::exit(kSetUpError);
  }
}

// A handler of the wrapper's messenger that, while it runs, sets the handler
// of its own channel to `replacement` (empty: removes it).
void ChangeHandlerWhileItRuns(flutter::BinaryMessageHandler replacement) {
  Bundle bundle;
  flutter::FlutterViewController controller(100, 100,
                                            flutter::DartProject(bundle.folder().wstring()));
  flutter::BinaryMessenger* messenger = controller.engine()->messenger();
  bool handled = false;
  messenger->SetMessageHandler(
      "echo.relay",
      [messenger, &handled, &replacement](const uint8_t*, size_t, flutter::BinaryReply reply) {
        messenger->SetMessageHandler("echo.relay", std::move(replacement));
        handled = true;
        reply(nullptr, 0);
      });
  RelayThroughWrapper(controller, handled);
}

// The running engine of a case whose controller a host window of the test
// destroys when a context menu reaches it.
RunningEngine* destroyed_by_parent = nullptr;

LRESULT CALLBACK DestroyingParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CONTEXTMENU) {
    FlutterDesktopViewControllerDestroy(destroyed_by_parent->Release());
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND DestroyingParent() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &DestroyingParentProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"engine_faults_parent";
  HWND parent = RegisterClassW(&window_class) == 0
                    ? nullptr
                    : CreateWindowExW(0, window_class.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0,
                                      200, 200, nullptr, nullptr, window_class.hInstance, nullptr);
  if (parent == nullptr) {
    std::exit(kSetUpError);
  }
  return parent;
}

// The controller must be gone when the case returns: a case that never
// reached its destruction proves nothing, and says so by its exit code.
void ExpectDestroyed(const RunningEngine& running) {
  if (running.controller() != nullptr) {
    std::exit(kSetUpError);
  }
}

struct Case {
  const char* name;
  std::function<void()> run;
};

int not_a_handle = 0;

const Case kCases[] = {
    {"null engine", [] { FlutterDesktopEngineReloadSystemFonts(nullptr); }},
    {"foreign engine",
     [] {
       FlutterDesktopEngineGetMessenger(reinterpret_cast<FlutterDesktopEngineRef>(&not_a_handle));
     }},
    {"messenger as engine",
     [] {
       FlutterDesktopMessengerRef messenger = FlutterDesktopEngineGetMessenger(IdleEngine());
       FlutterDesktopEngineReloadSystemFonts(reinterpret_cast<FlutterDesktopEngineRef>(messenger));
     }},
    {"freed engine",
     [] {
       FlutterDesktopEngineRef engine = IdleEngine();
       FlutterDesktopEngineDestroy(engine);
       FlutterDesktopEngineSetNextFrameCallback(engine, nullptr, nullptr);
     }},
    {"engine of a failed view controller",
     [] {
       FlutterDesktopEngineRef engine = IdleEngine();
       if (FlutterDesktopViewControllerCreate(100, 100, engine) == nullptr) {
         FlutterDesktopEngineDestroy(engine);
       }
     }},
    {"engine of a view controller",
     [] {
       RunningEngine running;
       FlutterDesktopEngineDestroy(running.engine());
     }},
    {"null view controller",
     [] {
       LRESULT result = 0;
       FlutterDesktopViewControllerHandleTopLevelWindowProc(nullptr, nullptr, WM_DESTROY, 0, 0,
                                                            &result);
     }},
    {"freed view controller",
     [] {
       RunningEngine running;
       FlutterDesktopViewControllerRef controller = running.Release();
       FlutterDesktopViewControllerDestroy(controller);
       FlutterDesktopViewControllerForceRedraw(controller);
     }},
    {"freed view",
     [] {
       RunningEngine running;
       FlutterDesktopViewRef view = FlutterDesktopViewControllerGetView(running.controller());
       FlutterDesktopViewControllerDestroy(running.Release());
       FlutterDesktopViewGetHWND(view);
     }},
    {"messenger of a destroyed engine",
     [] {
       FlutterDesktopEngineRef engine = IdleEngine();
       FlutterDesktopMessengerRef messenger = FlutterDesktopEngineGetMessenger(engine);
       FlutterDesktopEngineDestroy(engine);
       FlutterDesktopMessengerIsAvailable(messenger);
     }},
    {"released messenger",
     [] {
       FlutterDesktopEngineRef engine = IdleEngine();
       FlutterDesktopMessengerRef messenger =
           FlutterDesktopMessengerAddRef(FlutterDesktopEngineGetMessenger(engine));
       FlutterDesktopEngineDestroy(engine);
       FlutterDesktopMessengerRelease(messenger);
       FlutterDesktopMessengerLock(messenger);
     }},
    {"send after the engine is gone",
     [] {
       FlutterDesktopEngineRef engine = IdleEngine();
       FlutterDesktopMessengerRef messenger =
           FlutterDesktopMessengerAddRef(FlutterDesktopEngineGetMessenger(engine));
       FlutterDesktopEngineDestroy(engine);
       FlutterDesktopMessengerSend(messenger, "echo", nullptr, 0);
     }},
    {"unlock without lock",
     [] { FlutterDesktopMessengerUnlock(FlutterDesktopEngineGetMessenger(IdleEngine())); }},
    {"response answered twice",
     [] {
       RunningEngine running;
       const FlutterDesktopMessageResponseHandle* handle = RelayedResponseHandle(running);
       FlutterDesktopMessengerSendResponse(running.messenger(), handle, nullptr, 0);
       FlutterDesktopMessengerSendResponse(running.messenger(), handle, nullptr, 0);
     }},
    {"foreign response handle",
     [] {
       RunningEngine running;
       FlutterDesktopMessengerSendResponse(
           running.messenger(),
           reinterpret_cast<const FlutterDesktopMessageResponseHandle*>(&not_a_handle), nullptr, 0);
     }},
    {"response handle of another engine",
     [] {
       // The second engine waits for an answer of its own when it is handed
       // the first engine's handle.
       RunningEngine first;
       const FlutterDesktopMessageResponseHandle* handle = RelayedResponseHandle(first);
       RunningEngine second;
       static const FlutterDesktopMessageResponseHandle* own = nullptr;
       FlutterDesktopMessengerSetCallback(second.messenger(), "echo.relay", &StoreResponseHandle,
                                          &own);
       FlutterDesktopMessengerSend(second.messenger(), "echo.relay", AsBytes("x"), 1);
       if (!test_support::PumpUntil([] { return own != nullptr; })) {
         std::exit(kSetUpError);
       }
       FlutterDesktopMessengerSendResponse(second.messenger(), handle, nullptr, 0);
     }},
    {"handler replaced while it runs",
     [] {
       ChangeHandlerWhileItRuns(
           [](const uint8_t*, size_t, flutter::BinaryReply reply) { reply(nullptr, 0); });
     }},
    {"handler removed while it runs", [] { ChangeHandlerWhileItRuns(nullptr); }},
    {"message to a channel whose messenger is gone",
     [] {
       RunningEngine running;
       {
         flutter::BinaryMessengerImpl messenger(running.messenger());
         messenger.SetMessageHandler(
             "echo.relay",
             [](const uint8_t*, size_t, flutter::BinaryReply reply) { reply(nullptr, 0); });
       }
       FlutterDesktopMessengerSend(running.messenger(), "echo.relay", AsBytes("x"), 1);
       (void)test_support::PumpUntil([] { return false; });
     }},
    {"engine destroyed from inside its own call",
     [] {
       static RunningEngine* running = new RunningEngine();
       FlutterDesktopMessengerSetCallback(
           running->messenger(), "echo.relay",
           [](FlutterDesktopMessengerRef, const FlutterDesktopMessage*, void*) {
             FlutterDesktopViewControllerDestroy(running->Release());
           },
           nullptr);
       FlutterDesktopMessengerSend(running->messenger(), "echo.relay", AsBytes("x"), 1);
       (void)test_support::PumpUntil([] { return false; });
     }},
    {"engine destroyed from inside a window delegate",
     [] {
       static RunningEngine* running = new RunningEngine();
       FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
           FlutterDesktopEngineGetPluginRegistrar(running->engine(), "APlugin"),
           [](HWND, UINT, WPARAM, LPARAM, void*, LRESULT*) {
             FlutterDesktopViewControllerDestroy(running->Release());
             return true;
           },
           nullptr);
       LRESULT result = 0;
       FlutterDesktopViewControllerHandleTopLevelWindowProc(running->controller(), nullptr, WM_APP,
                                                            0, 0, &result);
       ExpectDestroyed(*running);
     }},
    {"engine destroyed from inside the view's window procedure",
     [] {
       // A child window hands a context menu on to its parent: the host's
       // window, which destroys the controller under the view's procedure.
       destroyed_by_parent = new RunningEngine();
       HWND view = FlutterDesktopViewGetHWND(
           FlutterDesktopViewControllerGetView(destroyed_by_parent->controller()));
       if (SetParent(view, DestroyingParent()) == nullptr) {
         std::exit(kSetUpError);
       }
       SendMessageW(view, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view), MAKELPARAM(-1, -1));
       ExpectDestroyed(*destroyed_by_parent);
     }},
    {"null properties", [] { FlutterDesktopEngineCreate(nullptr); }},
    {"texture registrar",
     [] { FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(nullptr, 1); }},
    {"null plugin registrar",
     [] { FlutterDesktopPluginRegistrarSetDestructionHandler(nullptr, nullptr); }},
    {"engine as plugin registrar",
     [] {
       FlutterDesktopPluginRegistrarGetView(
           reinterpret_cast<FlutterDesktopPluginRegistrarRef>(IdleEngine()));
     }},
    {"plugin registrar of a destroyed engine",
     [] {
       FlutterDesktopEngineRef engine = IdleEngine();
       FlutterDesktopPluginRegistrarRef registrar =
           FlutterDesktopEngineGetPluginRegistrar(engine, "APlugin");
       FlutterDesktopEngineDestroy(engine);
       FlutterDesktopPluginRegistrarGetMessenger(registrar);
     }},
    {"texture registrar of a destroyed engine",
     [] {
       FlutterDesktopEngineRef engine = IdleEngine();
       FlutterDesktopTextureRegistrarRef textures = FlutterDesktopRegistrarGetTextureRegistrar(
           FlutterDesktopEngineGetPluginRegistrar(engine, "APlugin"));
       FlutterDesktopEngineDestroy(engine);
       FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(textures, 1);
     }},
    {"right",
     [] {
       RunningEngine running;
       FlutterDesktopMessengerRef messenger = FlutterDesktopMessengerAddRef(running.messenger());
       const FlutterDesktopMessageResponseHandle* handle = RelayedResponseHandle(running);
       FlutterDesktopMessengerSendResponse(messenger, handle, nullptr, 0);
       FlutterDesktopViewGetHWND(FlutterDesktopViewControllerGetView(running.controller()));
       FlutterDesktopViewControllerDestroy(running.Release());
       FlutterDesktopMessengerRelease(messenger);
       FlutterDesktopEngineDestroy(IdleEngine());
     }},
    {"handler left",
     [] {
       // The controller ends the engine before the wrapper's messenger goes;
       // a handler still installed then must not reach the engine.
       Bundle bundle;
       flutter::FlutterViewController controller(100, 100,
                                                 flutter::DartProject(bundle.folder().wstring()));
       controller.engine()->messenger()->SetMessageHandler(
           "left", [](const uint8_t*, size_t, flutter::BinaryReply reply) { reply(nullptr, 0); });
     }},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: engine_faults CASE\n");
    return kUsageError;
  }
  for (const Case& c : kCases) {
    if (std::wstring(argv[1]) == std::wstring(c.name, c.name + std::strlen(c.name))) {
      c.run();
      return 0;
    }
  }
  std::fprintf(stderr, "engine_faults: no case named so\n");
  return kUsageError;
}
