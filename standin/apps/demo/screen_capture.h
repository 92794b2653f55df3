// Screenshots taken by the demo itself, so that the tour can catch the tray
// menu while it is open (the capture runs inside the menu's modal loop).
#ifndef STANDIN_APPS_DEMO_SCREEN_CAPTURE_H_
#define STANDIN_APPS_DEMO_SCREEN_CAPTURE_H_

#include <windows.h>

#include <string>

namespace demo {

// Copies the part of the screen inside `area` (clipped to the screen) into a
// 24-bit .bmp file. False when nothing could be captured or written.
bool SaveScreenArea(RECT area, const std::wstring& path);

// The smallest rectangle holding both; an empty one counts as nothing.
RECT UnionOf(const RECT& a, const RECT& b);
RECT Inflated(RECT rect, int margin);

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_SCREEN_CAPTURE_H_
