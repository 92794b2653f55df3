// The end of the user's session, its lock, sleep and wake, as the main window
// learns of them: reported to the application, and at the session's very end
// a short wait for the application to quit.
#ifndef RUNNER_SESSION_WATCH_H_
#define RUNNER_SESSION_WATCH_H_

#include <windows.h>

#include <optional>

#include "bridge/desktop_events.h"
#include "common/modal_loops.h"
#include "common/unique_handle.h"

// How long the application may take, once the session is ending, to finish
// what it started on "sessionEnding" before the process is ended.
inline constexpr DWORD kSessionEndGraceMs = 3000;

// The reason for the flags of WM_QUERYENDSESSION: logoff, else an application
// close (an installer or the restart manager), else shutdown.
SessionEndReason SessionEndReasonOf(LPARAM flags);

// What a WM_POWERBROADCAST means to the application, if anything. Only the
// automatic resume counts, so a wake is reported once even when the resume
// that a user's input causes follows it.
std::optional<PowerChange> PowerChangeOf(WPARAM event);

// What a WM_WTSSESSION_CHANGE means to the application, if anything: only the
// session's lock and unlock.
std::optional<SessionLock> SessionLockOf(WPARAM event);

class SessionWatch {
 public:
  // `window` is the main window, which StartWatchingLocks registers for the
  // session's notifications until the watch goes. The wait at the session's
  // end is counted in `modal_loops`.
  SessionWatch(HWND window, ModalLoops& modal_loops);

  // Registers the window for the session's lock and unlock, once: called on
  // the first frame, from when the application listens for events, so that
  // the library it needs is not loaded on the way to that frame. The session's
  // end and power changes reach the window without it.
  void StartWatchingLocks();

  SessionWatch(const SessionWatch&) = delete;
  SessionWatch& operator=(const SessionWatch&) = delete;

  // Offered each message of the window after the tray icon: the session's
  // end, its lock and power changes. A value means handled.
  std::optional<LRESULT> HandleWindowMessage(UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam,
                                             DesktopEvents& events);

 private:
  // Runs the thread's messages until the wait is ended (the window closes),
  // the grace period is over or the message loop is told to quit.
  void WaitBeforeSessionEnds();

  HWND window_;
  ModalLoops& modal_loops_;
  UniqueSessionNotification session_notification_;
};

#endif  // RUNNER_SESSION_WATCH_H_
