#ifndef STANDIN_WRAPPER_FLUTTER_FLUTTER_VIEW_H_
#define STANDIN_WRAPPER_FLUTTER_FLUTTER_VIEW_H_

#include <windows.h>

#include "flutter_windows.h"

namespace flutter {

// The engine's view; the view controller owns the window behind it.
class FlutterView {
 public:
  explicit FlutterView(FlutterDesktopViewRef view) : view_(view) {}

  FlutterView(const FlutterView&) = delete;
  FlutterView& operator=(const FlutterView&) = delete;

  // The view's child window, for the host to place inside its own window.
  HWND GetNativeWindow() { return FlutterDesktopViewGetHWND(view_); }

 private:
  FlutterDesktopViewRef view_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_FLUTTER_VIEW_H_
