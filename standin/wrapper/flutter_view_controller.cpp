/*
 * Builds a FlutterEngine, hands its engine to a new view controller that then owns it, and wraps
 * the controller's view. If either creation fails, it logs and leaves controller_ and view_ null.
 */
#include "flutter/flutter_view_controller.h"

#include <iostream>

namespace flutter {

FlutterViewController::FlutterViewController(int width, int height, const DartProject& project)
    : engine_(std::make_unique<FlutterEngine>(project)) {
  if (engine_->engine_ == nullptr) {
    std::cerr << "Failed to create view controller." << std::endl;
    return;
  }
  // Given up first: the engine belongs to the controller even when its
  // creation fails, which then destroys it.
  controller_ = FlutterDesktopViewControllerCreate(width, height, engine_->RelinquishEngine());
  if (controller_ == nullptr) {
    std::cerr << "Failed to create view controller." << std::endl;
    return;
  }
  view_ = std::make_unique<FlutterView>(FlutterDesktopViewControllerGetView(controller_));
}

FlutterViewController::~FlutterViewController() {
  if (controller_ != nullptr) {
    // The controller owns the relinquished engine, so engine_'s own destructor does not destroy it
    // again.
    FlutterDesktopViewControllerDestroy(controller_);
  }
}

void FlutterViewController::ForceRedraw() {
  // Needs a created controller_; the same holds for HandleTopLevelWindowProc.
  FlutterDesktopViewControllerForceRedraw(controller_);
}

std::optional<LRESULT> FlutterViewController::HandleTopLevelWindowProc(HWND window,
                                                                       UINT message,
                                                                       WPARAM wparam,
                                                                       LPARAM lparam) {
  LRESULT result = 0;
  // A handled message returns its result, which is 0 for those listed in the consumed-messages
  // variable; any other message returns nullopt for the caller's own handling.
  if (FlutterDesktopViewControllerHandleTopLevelWindowProc(controller_, window, message, wparam,
                                                           lparam, &result)) {
    return result;
  }
  return std::nullopt;
}

}  // namespace flutter
