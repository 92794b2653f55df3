// Arithmetic of the main window's placement and DPI scaling, kept free of
// Win32 calls so it can be checked against worked values.
#ifndef COMMON_WINDOW_GEOMETRY_H_
#define COMMON_WINDOW_GEOMETRY_H_

#include <windows.h>

#include <cstdint>

struct LogicalPoint {
  int32_t x;
  int32_t y;
};

// Origin, in logical (96-DPI) units, that centres a window of the given
// logical size in `work_area` (physical pixels) on a monitor of `dpi`; never
// negative on either axis.
LogicalPoint CenteredOrigin(const RECT& work_area, UINT dpi, int32_t width, int32_t height);

// A logical coordinate or length in physical pixels at `dpi`, truncated
// toward zero.
int32_t ScaleToDpi(int32_t logical, UINT dpi);

#endif  // COMMON_WINDOW_GEOMETRY_H_
