// Owners for the GDI objects the demo draws with.
#ifndef STANDIN_APPS_DEMO_GDI_OBJECTS_H_
#define STANDIN_APPS_DEMO_GDI_OBJECTS_H_

#include <windows.h>

#include <utility>

namespace demo {

// Owns a font, pen or brush; DeleteObject on destruction.
template <typename Handle>
class UniqueGdiObject {
 public:
  explicit UniqueGdiObject(Handle handle) : handle_(handle) {}
  UniqueGdiObject(UniqueGdiObject&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueGdiObject& operator=(UniqueGdiObject&&) = delete;
  UniqueGdiObject(const UniqueGdiObject&) = delete;
  UniqueGdiObject& operator=(const UniqueGdiObject&) = delete;
  ~UniqueGdiObject() {
    if (handle_ != nullptr) {
      // Deleting fails only for an object still selected into a DC, which
      // ScopedDcState rules out.
      (void)::DeleteObject(handle_);
    }
  }

  Handle get() const { return handle_; }

 private:
  Handle handle_;
};

using UniqueFont = UniqueGdiObject<HFONT>;
using UniquePen = UniqueGdiObject<HPEN>;

// Saves the DC's state and restores it, deselecting whatever was selected
// meanwhile. Declare it after the objects it must outlive.
class ScopedDcState {
 public:
  explicit ScopedDcState(HDC dc) : dc_(dc), saved_(::SaveDC(dc)) {}
  ~ScopedDcState() {
    if (saved_ != 0) {
      (void)::RestoreDC(dc_, saved_);
    }
  }
  ScopedDcState(const ScopedDcState&) = delete;
  ScopedDcState& operator=(const ScopedDcState&) = delete;

 private:
  HDC dc_;
  int saved_;
};

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_GDI_OBJECTS_H_
