/*
 * Creates the view's child window and, on demand, a 32-bit top-down DIB section selected into a
 * memory DC. RenderFrame sizes that buffer to the client area, lets the caller's paint function
 * draw into it, then invalidates the window, and WM_PAINT copies the buffer to the screen. The
 * window procedure finds its view through GWLP_USERDATA, which is set at WM_NCCREATE from the
 * creation parameter and cleared by the destructor and at WM_NCDESTROY. Each message for a linked
 * view runs inside an OwnCallScope on own_calls_.
 */
#include "view.h"

#include <utility>

#include "window_class.h"

namespace standin {
const wchar_t kViewWindowClass[] = L"STANDIN_ENGINE_VIEW";
}  // namespace standin

std::unique_ptr<FlutterDesktopView> FlutterDesktopView::Create(HWND parent,
                                                               int width,
                                                               int height,
                                                               std::function<void()> on_resize,
                                                               standin::OwnCalls& own_calls) {
  // The class must exist before CreateWindowExW names it; the first call registers it with this
  // WindowProc.
  if (!standin::EnsureWindowClass(standin::kViewWindowClass, &FlutterDesktopView::WindowProc)) {
    return nullptr;
  }
  // view.get() travels as the creation parameter so that WindowProc can link the window at
  // WM_NCCREATE; on any failure the unique_ptr deletes the unfinished view.
  std::unique_ptr<FlutterDesktopView> view(new FlutterDesktopView(std::move(on_resize), own_calls));
  HWND window =
      CreateWindowExW(0, standin::kViewWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                      0, width, height, parent, nullptr, standin::LibraryInstance(), view.get());
  if (window == nullptr) {
    return nullptr;
  }
  // Messages sent during creation, such as WM_SIZE, can reach on_resize_ while window() is still
  // null.
  view->window_.reset(window);
  return view;
}

FlutterDesktopView::FlutterDesktopView(std::function<void()> on_resize,
                                       standin::OwnCalls& own_calls)
    : on_resize_(std::move(on_resize)), own_calls_(own_calls) {}

// The original bitmap goes back into the DC so the DIB is no longer selected when bitmap_ is
// deleted. Clearing the user data sends messages from the window's destruction to DefWindowProcW
// instead of a half-destroyed view.
FlutterDesktopView::~FlutterDesktopView() {
  if (dc_ && initial_bitmap_ != nullptr) {
    SelectObject(dc_.get(), initial_bitmap_);
  }
  if (window_) {
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }
}

void FlutterDesktopView::RenderFrame(const PaintFunction& paint) {
  if (!window_) {
    return;
  }
  RECT client{};
  GetClientRect(window_.get(), &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // A minimized or collapsed window gives 0 here: nothing is painted, but the window is still
  // invalidated.
  if (width > 0 && height > 0 && ResizeBuffer(width, height)) {
    paint(dc_.get(), width, height);
    GdiFlush();
  }
  InvalidateRect(window_.get(), nullptr, FALSE);
}

bool FlutterDesktopView::ResizeBuffer(int width, int height) {
  // The same size reuses the buffer: drawing 800x600 twice creates one DIB.
  if (bitmap_ && width == buffer_width_ && height == buffer_height_) {
    return true;
  }
  if (!dc_) {
    dc_.reset(CreateCompatibleDC(nullptr));
    if (!dc_) {
      return false;
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // Negative: top-down rows, as the application expects to draw.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  standin::UniqueBitmap bitmap(
      CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) {
    return false;
  }
  HGDIOBJ previous = SelectObject(dc_.get(), bitmap.get());
  // Only the first SelectObject returns the DC's own bitmap; later ones return the previous DIB.
  if (initial_bitmap_ == nullptr) {
    initial_bitmap_ = previous;
  }
  // Only now is the old buffer deselected and safe to delete.
  bitmap_ = std::move(bitmap);
  buffer_width_ = width;
  buffer_height_ = height;
  return true;
}

void FlutterDesktopView::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_.get(), &paint);
  if (dc != nullptr && bitmap_) {
    BitBlt(dc, 0, 0, buffer_width_, buffer_height_, dc_.get(), 0, 0, SRCCOPY);
  }
  EndPaint(window_.get(), &paint);
}

LRESULT CALLBACK FlutterDesktopView::WindowProc(HWND window,
                                                UINT message,
                                                WPARAM wparam,
                                                LPARAM lparam) {
  // Until the pointer is stored here, the lookup below finds null and messages take the default
  // path.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* view = reinterpret_cast<FlutterDesktopView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Until it returns, including what DefWindowProcW hands on to the parent,
  // the host's window.
  const standin::OwnCallScope own_call(view->own_calls_);
  switch (message) {
    case WM_SIZE:
      view->on_resize_();
      return 0;
    case WM_ERASEBKGND:
      // The frame covers the whole client area; erasing first would flicker.
      return 1;
    case WM_PAINT:
      view->Paint();
      return 0;
    case WM_NCDESTROY:
      // Destroyed with its parent (the host's window went first): forget the
      // handle so that the view never destroys a window it no longer owns.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      // Released, not reset: the window is already being destroyed.
      view->window_.release();
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}
