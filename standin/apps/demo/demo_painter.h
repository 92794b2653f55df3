#ifndef STANDIN_APPS_DEMO_DEMO_PAINTER_H_
#define STANDIN_APPS_DEMO_DEMO_PAINTER_H_

#include <windows.h>

namespace demo {

// Tovarin's main screen while disconnected, scaled to width x height pixels:
// the name, a round "Connect" button and the status line.
void PaintMainScreen(HDC dc, int width, int height);

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_DEMO_PAINTER_H_
