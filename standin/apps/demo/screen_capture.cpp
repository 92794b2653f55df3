/*
 * Copies a rectangle of the virtual screen into a 24-bit bottom-up .bmp file. The area is first
 * clipped to the desktop's bounds, then blitted from the screen DC into a DIB section selected
 * into a memory DC. The result is written as file header, info header and pixel rows. ScreenDc and
 * MemoryDc release their DCs on every return path, and UnionOf and Inflated help callers build the
 * area to capture.
 */
#include "screen_capture.h"

#include <algorithm>
#include <cstdint>

#include "gdi_objects.h"
#include "kernel_handles.h"

namespace demo {

namespace {

class ScreenDc {
 public:
  ScreenDc() : dc_(::GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) {
      (void)::ReleaseDC(nullptr, dc_);
    }
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class MemoryDc {
 public:
  explicit MemoryDc(HDC like) : dc_(::CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (dc_ != nullptr) {
      (void)::DeleteDC(dc_);
    }
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

// The virtual screen spans every monitor, so left and top are negative when a monitor sits left of
// or above the primary one.
RECT ScreenRect() {
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  return RECT{left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
              top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace

RECT UnionOf(const RECT& a, const RECT& b) {
  RECT both{};
  if (!::UnionRect(&both, &a, &b)) {
    return RECT{};
  }
  return both;
}

RECT Inflated(RECT rect, int margin) {
  // An empty rectangle stays empty rather than growing into a margin-sized box around its corner.
  if (!::IsRectEmpty(&rect)) {
    (void)::InflateRect(&rect, margin, margin);
  }
  return rect;
}

bool SaveScreenArea(RECT area, const std::wstring& path) {
  const RECT screen = ScreenRect();
  RECT clipped{};
  // No overlap means nothing to capture; after this, width and height are both positive.
  if (!::IntersectRect(&clipped, &area, &screen)) {
    return false;
  }
  const int width = clipped.right - clipped.left;
  const int height = clipped.bottom - clipped.top;

  const ScreenDc screen_dc;
  if (screen_dc.get() == nullptr) {
    return false;
  }
  const MemoryDc memory(screen_dc.get());
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a .bmp file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueGdiObject<HBITMAP> bitmap(
      ::CreateDIBSection(screen_dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (memory.get() == nullptr || bitmap.get() == nullptr || bits == nullptr) {
    return false;
  }
  {
    // Declared after `bitmap`, so RestoreDC deselects the bitmap before its destructor runs
    // DeleteObject; the GdiFlush below makes sure the blit has landed in `bits` before they are
    // read.
    const ScopedDcState state(memory.get());
    ::SelectObject(memory.get(), bitmap.get());
    // CAPTUREBLT takes in layered windows such as menus and balloons.
    if (!::BitBlt(memory.get(), 0, 0, width, height, screen_dc.get(), clipped.left, clipped.top,
                  SRCCOPY | CAPTUREBLT)) {
      return false;
    }
    (void)::GdiFlush();
  }

  // Rows are padded to four bytes, as in the DIB section: width 5 gives 15 bytes, rounded up to
  // 16.
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD pixel_bytes = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4d42;  // "BM"
  // A 24-bit BI_RGB image has no color table, so the pixels follow the headers directly.
  header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  header.bfSize = header.bfOffBits + pixel_bytes;
  info.bmiHeader.biSizeImage = pixel_bytes;

  const UniqueKernelHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return false;
  }
  // Stops at the first failed write, leaving the partly written file in place.
  return WriteAll(file.get(), &header, sizeof(header)) &&
         WriteAll(file.get(), &info.bmiHeader, sizeof(info.bmiHeader)) &&
         WriteAll(file.get(), bits, pixel_bytes);
}

}  // namespace demo
