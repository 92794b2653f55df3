#ifndef STANDIN_APPS_PROBE_PROBE_PAINT_H_
#define STANDIN_APPS_PROBE_PROBE_PAINT_H_

#include <windows.h>

namespace probe {

// A plain, recognisable frame: a framed violet field with "probe" in the
// middle and whether a driver is connected below it.
void PaintProbeFrame(HDC dc, int width, int height, bool connected);

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_PAINT_H_
