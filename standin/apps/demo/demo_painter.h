#ifndef STANDIN_APPS_DEMO_DEMO_PAINTER_H_
#define STANDIN_APPS_DEMO_DEMO_PAINTER_H_

#include <windows.h>

#include "demo.h"

namespace demo {

// The demo's page, scaled to width x height pixels: on the left the name, a
// round connect button and the pretend connection; on the right the latest
// events from the host, the latest replies, and what start at login and the
// program picker left behind.
void PaintPage(HDC dc, int width, int height, const PageContent& page);

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_DEMO_PAINTER_H_
