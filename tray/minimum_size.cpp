#include "tray/minimum_size.h"

namespace {

constexpr long long kLogicalDpi = 96;

// ceil(logical * dpi / 96) in whole numbers: a floating-point scale such as
// 100 / 96 is stored slightly too large and would round an exact 500 up to 501.
LONG ScaleUp(int logical, UINT dpi) {
  const long long product = static_cast<long long>(logical) * dpi;
  return static_cast<LONG>((product + kLogicalDpi - 1) / kLogicalDpi);
}

}  // namespace

SIZE MinimumClientSize(UINT dpi) {
  return SIZE{ScaleUp(kMinimumLogicalClientWidth, dpi), ScaleUp(kMinimumLogicalClientHeight, dpi)};
}
