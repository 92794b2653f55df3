/*
 * Converts between physical pixels and logical 96-DPI units by the factor dpi / 96. Centres a
 * window on a work area in logical units, clamping a negative origin to zero.
 */
#include "common/window_geometry.h"

namespace {

constexpr double kBaseDpi = 96.0;

int32_t CenterOnAxis(LONG low, LONG high, double scale, int32_t length) {
  const int32_t span = static_cast<int32_t>(high - low);
  // Example: an area from 0 to 1920 at 144 DPI has scale 1.5 and a logical span of 1280, so a
  // width of 800 starts at (1280 - 800) / 2 = 240.
  double origin = (static_cast<double>(span) / scale - length) * 0.5 + low / scale;
  if (origin < 0) {
    origin = 0;
  }
  return static_cast<int32_t>(origin);
}

}  // namespace

LogicalPoint CenteredOrigin(const RECT& work_area, UINT dpi, int32_t width, int32_t height) {
  const double scale = dpi / kBaseDpi;
  return {CenterOnAxis(work_area.left, work_area.right, scale, width),
          CenterOnAxis(work_area.top, work_area.bottom, scale, height)};
}

int32_t ScaleToDpi(int32_t logical, UINT dpi) {
  return static_cast<int32_t>(logical * (dpi / kBaseDpi));
}
