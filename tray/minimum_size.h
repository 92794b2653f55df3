// The smallest client area the main window may be dragged to.
#ifndef TRAY_MINIMUM_SIZE_H_
#define TRAY_MINIMUM_SIZE_H_

#include <windows.h>

inline constexpr int kMinimumLogicalClientWidth = 640;
inline constexpr int kMinimumLogicalClientHeight = 480;

// The logical minimum in physical pixels at `dpi`, rounded up.
SIZE MinimumClientSize(UINT dpi);

#endif  // TRAY_MINIMUM_SIZE_H_
