// What the probe asks of, and sends to, the host's top-level window.
#ifndef STANDIN_APPS_PROBE_PROBE_WINDOW_QUERIES_H_
#define STANDIN_APPS_PROBE_PROBE_WINDOW_QUERIES_H_

#include <windows.h>

#include "probe_protocol.h"

namespace probe {

// The root of the engine's view: the host's top-level window once the view
// is placed. Null when there is no view.
HWND TopLevelOf(HWND view);

WindowState ReadWindowState(HWND window);

// ptMinTrackSize as the window fills it into a zero MINMAXINFO.
POINT QueryMinTrackSize(HWND window);

// WM_SETTINGCHANGE (wParam 0) with lParam at the UTF-16 form of `utf8_text`,
// converted leniently and NUL-terminated; a null `utf8_text` sends lParam 0.
LRESULT SendSettingChange(HWND window, const Bytes* utf8_text);

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_WINDOW_QUERIES_H_
