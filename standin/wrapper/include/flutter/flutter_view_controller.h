#ifndef STANDIN_WRAPPER_FLUTTER_FLUTTER_VIEW_CONTROLLER_H_
#define STANDIN_WRAPPER_FLUTTER_FLUTTER_VIEW_CONTROLLER_H_

#include <windows.h>

#include <memory>
#include <optional>

#include "dart_project.h"
#include "flutter_engine.h"
#include "flutter_view.h"
#include "flutter_windows.h"

namespace flutter {

// Starts the project's application in an engine of its own and gives it a
// view of the given client size in pixels.
class FlutterViewController {
 public:
  // On failure writes a diagnostic to standard error; view() is then null
  // and the engine is gone: nothing but destruction may follow.
  FlutterViewController(int width, int height, const DartProject& project);
  // Ends the view and the engine.
  ~FlutterViewController();

  FlutterViewController(const FlutterViewController&) = delete;
  FlutterViewController& operator=(const FlutterViewController&) = delete;

  // Never null, also after a failed creation; its engine is then gone.
  FlutterEngine* engine() { return engine_.get(); }
  // Null when the creation failed.
  FlutterView* view() { return view_.get(); }

  void ForceRedraw();

  // The result when the engine handled the top-level window's message.
  std::optional<LRESULT> HandleTopLevelWindowProc(HWND window,
                                                  UINT message,
                                                  WPARAM wparam,
                                                  LPARAM lparam);

 private:
  std::unique_ptr<FlutterEngine> engine_;
  FlutterDesktopViewControllerRef controller_ = nullptr;
  std::unique_ptr<FlutterView> view_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_FLUTTER_VIEW_CONTROLLER_H_
