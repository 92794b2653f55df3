// Move-only owners for the handles the engine library holds.
#ifndef STANDIN_ENGINE_UNIQUE_HANDLES_H_
#define STANDIN_ENGINE_UNIQUE_HANDLES_H_

#include <windows.h>

#include <utility>

namespace standin {

// Owns one handle, null meaning none. Closer is default-constructed and called on the old handle
// whenever a non-null one is replaced or dropped.
template <typename Handle, typename Closer>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }

  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Gives up ownership without closing; the caller must close the handle.
  Handle release() { return std::exchange(handle_, nullptr); }
  void reset(Handle handle = nullptr) {
    // The new handle is stored before the old one is closed, so the owner never holds a closed
    // handle.
    Handle old = std::exchange(handle_, handle);
    if (old != nullptr) {
      Closer()(old);
    }
  }

 private:
  Handle handle_ = nullptr;
};

struct WindowCloser {
  void operator()(HWND window) const { DestroyWindow(window); }
};
struct ModuleCloser {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
struct DcCloser {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
// DeleteObject fails on a bitmap still selected into a DC, so deselect it first.
struct GdiObjectCloser {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};

using UniqueWindow = UniqueHandle<HWND, WindowCloser>;
using UniqueModule = UniqueHandle<HMODULE, ModuleCloser>;
using UniqueDc = UniqueHandle<HDC, DcCloser>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiObjectCloser>;

}  // namespace standin

#endif  // STANDIN_ENGINE_UNIQUE_HANDLES_H_
