// Baseline for the start-up benchmark: the least a program does to show the
// engine's first frame. It loads the engine library through its C functions,
// runs the application in data\app.so, puts the engine's view into an
// 820 x 680 window, shows the window on the first frame, and ends when the
// application calls "quit". Run from a bundle folder, beside the engine
// library and data\.
//
//   bare_engine [STEP...]
//
// Exit codes: 0 after "quit"; 1 bad arguments; 2 the window class, 3 the
// window, 4 the engine, 5 the view controller could not be created.
//
// Each STEP (host_steps.h) adds one thing the host does before its instance
// check, so that the bench can show what each costs. After the first frame it
// writes its start's marks on standard output (marks.h).
#include <flutter_windows.h>
#include <windows.h>

#include <cstdint>

#include "host_steps.h"
#include "marks.h"

namespace {

// The standard method codec's success envelope with a null result.
constexpr uint8_t kSuccessNull[] = {0, 0};

FlutterDesktopViewControllerRef controller = nullptr;
HWND window = nullptr;
StartMarks marks;

void ShowOnFirstFrame(void*) {
  marks.Set(StartMarks::kFirstFrame);
  ShowWindow(window, SW_SHOWNORMAL);
  marks.Set(StartMarks::kShown);
  marks.Write();
}

// The application's only call on the channel is "quit".
void QuitOnCall(FlutterDesktopMessengerRef messenger, const FlutterDesktopMessage* message, void*) {
  FlutterDesktopMessengerSendResponse(messenger, message->response_handle, kSuccessNull,
                                      sizeof(kSuccessNull));
  PostMessageW(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (controller != nullptr) {
        RECT client;
        GetClientRect(hwnd, &client);
        MoveWindow(FlutterDesktopViewGetHWND(FlutterDesktopViewControllerGetView(controller)), 0, 0,
                   client.right, client.bottom, TRUE);
      }
      return 0;
    case WM_DESTROY:
      if (controller != nullptr) {
        FlutterDesktopViewControllerDestroy(controller);
        controller = nullptr;
      }
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  marks.Set(StartMarks::kEntry);
  int argc = __argc - 1;
  wchar_t** argv = __wargv + 1;
  HostSteps steps;
  if (!steps.Run(&argc, &argv) || argc != 0) {
    return 1;
  }
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"BARE_ENGINE";
  if (RegisterClassW(&window_class) == 0) {
    return 2;
  }
  window = CreateWindowExW(0, L"BARE_ENGINE", L"Bare engine", WS_OVERLAPPEDWINDOW, 550, 180, 820,
                           680, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    return 3;
  }
  marks.Set(StartMarks::kWindow);
  RECT client;
  GetClientRect(window, &client);

  FlutterDesktopEngineProperties properties{};
  properties.assets_path = L"data\\flutter_assets";
  properties.icu_data_path = L"data\\icudtl.dat";
  properties.aot_library_path = L"data\\app.so";
  FlutterDesktopEngineRef engine = FlutterDesktopEngineCreate(&properties);
  if (engine == nullptr) {
    return 4;
  }
  controller = FlutterDesktopViewControllerCreate(client.right, client.bottom, engine);
  // The controller took the engine, and destroyed it when it failed.
  if (controller == nullptr) {
    return 5;
  }
  marks.Set(StartMarks::kEngine);
  FlutterDesktopMessengerSetCallback(FlutterDesktopEngineGetMessenger(engine), "app/desktop",
                                     QuitOnCall, nullptr);
  HWND view = FlutterDesktopViewGetHWND(FlutterDesktopViewControllerGetView(controller));
  SetParent(view, window);
  MoveWindow(view, 0, 0, client.right, client.bottom, TRUE);
  FlutterDesktopEngineSetNextFrameCallback(engine, ShowOnFirstFrame, nullptr);
  FlutterDesktopViewControllerForceRedraw(controller);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
