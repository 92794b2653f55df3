// The end of the user's session, sleep and wake: what the application hears
// of them.
#ifndef BRIDGE_SESSION_EVENTS_H_
#define BRIDGE_SESSION_EVENTS_H_

#include <windows.h>

// How long the application may take, once the session is ending, to finish
// what it started on "sessionEnding" before the process is ended.
inline constexpr DWORD kSessionEndGraceMs = 3000;

// The "reason" of "sessionEnding" for the flags of WM_QUERYENDSESSION:
// "logoff", else "closeApp" (an installer or the restart manager), else
// "shutdown".
const char* SessionEndReason(LPARAM flags);

// The event for a WM_POWERBROADCAST, or null when it sends none. Only the
// automatic resume counts, so a wake is reported once even when the resume
// that a user's input causes follows it.
const char* PowerEventName(WPARAM event);

#endif  // BRIDGE_SESSION_EVENTS_H_
