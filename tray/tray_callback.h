// What one callback message of the tray icon asks for. The shell writes it in
// one of two forms: the old one, where lParam holds the mouse or balloon
// event alone, and version 4's, where lParam holds the event in its low word
// and the icon's id in its high word, and wParam the icon's anchor point.
#ifndef TRAY_TRAY_CALLBACK_H_
#define TRAY_TRAY_CALLBACK_H_

#include <windows.h>

enum class TrayAction {
  kNone,
  // A click on the icon or on its balloon, by mouse or keyboard.
  kClick,
  // The menu, at the cursor (old form) or at the icon's anchor (version 4).
  kMenuAtCursor,
  kMenuAtAnchor,
};

struct TrayCallback {
  TrayAction action = TrayAction::kNone;
  // Screen coordinates, signed; only for kMenuAtAnchor.
  POINT anchor{};
};

// A high word of 0 is the old form: a left-button release and a balloon click
// are clicks, a right-button release and WM_CONTEXTMENU open the menu. A high
// word of kTrayIconId is version 4's, where a click arrives as a button
// release followed by NIN_SELECT (or NIN_KEYSELECT from the keyboard) and a
// right click as a release followed by WM_CONTEXTMENU: only those, and a
// balloon click, count, so one click does one thing. Any other high word is
// no callback of ours.
TrayCallback ReadTrayCallback(WPARAM wparam, LPARAM lparam);

#endif  // TRAY_TRAY_CALLBACK_H_
