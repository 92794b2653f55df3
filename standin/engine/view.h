// The engine's view: a child window that shows the last frame the
// application painted.
#ifndef STANDIN_ENGINE_VIEW_H_
#define STANDIN_ENGINE_VIEW_H_

#include <windows.h>

#include <functional>
#include <memory>

#include "flutter_windows.h"
#include "handles.h"
#include "own_calls.h"
#include "unique_handles.h"

struct FlutterDesktopView : standin::HandleObject<standin::HandleKind::kView> {
 public:
  using PaintFunction = std::function<void(HDC dc, int width, int height)>;

  // The window starts as a child of `parent` (the engine's hidden parking
  // window) until the host re-parents it. `on_resize` runs whenever the
  // client size changes. The window procedure counts as one of the engine's
  // own calls (`own_calls`, which outlives the view): what it hands on
  // reaches the host's window.
  static std::unique_ptr<FlutterDesktopView> Create(HWND parent,
                                                    int width,
                                                    int height,
                                                    std::function<void()> on_resize,
                                                    standin::OwnCalls& own_calls);
  ~FlutterDesktopView();

  FlutterDesktopView(const FlutterDesktopView&) = delete;
  FlutterDesktopView& operator=(const FlutterDesktopView&) = delete;

  // Null once the window is gone, for instance with a destroyed host window.
  HWND window() const { return window_.get(); }

  // Paints a frame of the current client size into the offscreen buffer and
  // has the window show it.
  void RenderFrame(const PaintFunction& paint);

 private:
  FlutterDesktopView(std::function<void()> on_resize, standin::OwnCalls& own_calls);

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Paint();
  bool ResizeBuffer(int width, int height);

  std::function<void()> on_resize_;
  standin::OwnCalls& own_calls_;
  standin::UniqueWindow window_;
  // Declared before the DC so that the DC, which has it selected, goes first.
  standin::UniqueBitmap bitmap_;
  standin::UniqueDc dc_;
  HGDIOBJ initial_bitmap_ = nullptr;
  int buffer_width_ = 0;
  int buffer_height_ = 0;
};

namespace standin {
extern const wchar_t kViewWindowClass[];
}  // namespace standin

#endif  // STANDIN_ENGINE_VIEW_H_
