// What one callback message of the tray icon asks for. The shell writes it in
// one of two forms: the old one, where lParam holds the mouse or balloon
// event alone, and version 4's, where lParam holds the event in its low word
// and the icon's id in its high word, and wParam the icon's anchor point.
// Plain C++: the message's numbers are spelled out here (tray_callback.cpp
// checks them against the system's headers where those exist).
#ifndef TRAY_TRAY_CALLBACK_H_
#define TRAY_TRAY_CALLBACK_H_

#include <cstdint>

enum class TrayAction {
  kNone,
  // A click on the icon or on its balloon, by mouse or keyboard.
  kClick,
  // The menu, at the cursor (old form) or at the icon's anchor (version 4).
  kMenuAtCursor,
  kMenuAtAnchor,
};

// A point on the screen, in the system's signed coordinates.
struct TrayPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct TrayCallback {
  TrayAction action = TrayAction::kNone;
  // Screen coordinates, signed; only for kMenuAtAnchor.
  TrayPoint anchor{};
};

// The events of a callback that count (WM_LBUTTONUP, WM_RBUTTONUP,
// WM_CONTEXTMENU, NIN_SELECT, NIN_KEYSELECT, NIN_BALLOONUSERCLICK) and the
// icon's id (tray/shell_icon.h's kTrayIconId).
inline constexpr uint32_t kTrayLeftButtonUp = 0x0202;
inline constexpr uint32_t kTrayRightButtonUp = 0x0205;
inline constexpr uint32_t kTrayContextMenu = 0x007b;
inline constexpr uint32_t kTraySelect = 0x0400;
inline constexpr uint32_t kTrayKeySelect = 0x0401;
inline constexpr uint32_t kTrayBalloonClick = 0x0405;
inline constexpr uint32_t kTrayCallbackIconId = 1;

// A high word of 0 is the old form: a left-button release and a balloon click
// are clicks, a right-button release and WM_CONTEXTMENU open the menu. A high
// word of kTrayIconId is version 4's, where a click arrives as a button
// release followed by NIN_SELECT (or NIN_KEYSELECT from the keyboard) and a
// right click as a release followed by WM_CONTEXTMENU: only those, and a
// balloon click, count, so one click does one thing. Any other high word is
// no callback of ours. `wparam` and `lparam` are the message's, as WPARAM and
// LPARAM hold them.
TrayCallback ReadTrayCallback(uint64_t wparam, int64_t lparam);

#endif  // TRAY_TRAY_CALLBACK_H_
