/*
 * Turns the main window's session-end, power and lock messages into the application's events,
 * logging each one. HandleWindowMessage decodes a message with the `*Of` helpers, reports it to
 * `DesktopEvents` and gives the window's answer. Lock changes arrive only after StartWatchingLocks
 * has registered the window. At the session's real end, WaitBeforeSessionEnds pumps the thread's
 * messages inside a counted modal loop until that loop ends, the grace period runs out or a quit
 * message turns up.
 */
#include "runner/session_watch.h"

#include "diagnostics/log.h"

namespace {

// Both kShutdown and any value outside the enum fall through to "shutdown".
LogLiteral SessionEndReasonLogName(SessionEndReason reason) {
  switch (reason) {
    case SessionEndReason::kLogoff:
      return "logoff";
    case SessionEndReason::kCloseApp:
      return "close-app";
    case SessionEndReason::kShutdown:
      break;
  }
  return "shutdown";
}

LogLiteral PowerChangeLogName(PowerChange change) {
  return change == PowerChange::kSuspending ? LogLiteral("suspending") : LogLiteral("resumed");
}

}  // namespace

// Logoff is tested first, so flags that hold both ENDSESSION_LOGOFF and ENDSESSION_CLOSEAPP give
// kLogoff; zero flags give kShutdown.
SessionEndReason SessionEndReasonOf(LPARAM flags) {
  const auto bits = static_cast<ULONG_PTR>(flags);
  if ((bits & ENDSESSION_LOGOFF) != 0) {
    return SessionEndReason::kLogoff;
  }
  if ((bits & ENDSESSION_CLOSEAPP) != 0) {
    return SessionEndReason::kCloseApp;
  }
  return SessionEndReason::kShutdown;
}

std::optional<PowerChange> PowerChangeOf(WPARAM event) {
  switch (event) {
    case PBT_APMSUSPEND:
      return PowerChange::kSuspending;
    case PBT_APMRESUMEAUTOMATIC:
      return PowerChange::kResumed;
    default:
      return std::nullopt;
  }
}

std::optional<SessionLock> SessionLockOf(WPARAM event) {
  switch (event) {
    case WTS_SESSION_LOCK:
      return SessionLock::kLocked;
    case WTS_SESSION_UNLOCK:
      return SessionLock::kUnlocked;
    default:
      return std::nullopt;
  }
}

SessionWatch::SessionWatch(HWND window, ModalLoops& modal_loops)
    : window_(window), modal_loops_(modal_loops) {}

// Once registered, later calls return at once; after a failure `session_notification_` stays
// empty, so a later call tries again.
void SessionWatch::StartWatchingLocks() {
  if (session_notification_) {
    return;
  }
  // Without the registration the lock is never reported; everything else
  // works as before.
  if (::WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION)) {
    session_notification_.reset(window_);
  } else {
    LogSystemFailure("WTSRegisterSessionNotification", ::GetLastError());
  }
}

std::optional<LRESULT> SessionWatch::HandleWindowMessage(UINT message,
                                                         WPARAM wparam,
                                                         LPARAM lparam,
                                                         DesktopEvents& events) {
  switch (message) {
    case WM_QUERYENDSESSION: {
      const SessionEndReason reason = SessionEndReasonOf(lparam);
      LogEvent(LogLevel::kInfo, "session-ending", {{"reason", SessionEndReasonLogName(reason)}});
      events.OnSessionEnding(reason);
      // The host never holds up the end of the user's session.
      return TRUE;
    }
    case WM_ENDSESSION:
      // The process is ended as soon as this returns.
      if (wparam != FALSE) {
        LogEvent(LogLevel::kInfo, "session-end");
        WaitBeforeSessionEnds();
        return 0;
      }
      return std::nullopt;
    case WM_POWERBROADCAST:
      if (const std::optional<PowerChange> change = PowerChangeOf(wparam)) {
        LogEvent(LogLevel::kInfo, "power", {{"change", PowerChangeLogName(*change)}});
        events.OnPowerChange(*change);
      }
      // TRUE is answered for every power event, whether or not it was reported.
      return TRUE;
    case WM_WTSSESSION_CHANGE:
      if (const std::optional<SessionLock> lock = SessionLockOf(wparam)) {
        LogEvent(LogLevel::kInfo, "session-lock",
                 {{"state",
                   *lock == SessionLock::kLocked ? LogLiteral("locked") : LogLiteral("unlocked")}});
        events.OnSessionLock(*lock);
      }
      return 0;
    default:
      return std::nullopt;
  }
}

void SessionWatch::WaitBeforeSessionEnds() {
  // The tray icon, which sees the message first, has gone already.
  bool ended = false;
  // The callback sets `ended` when the modal loop is ended, which stops the pump; the scope counts
  // this wait in `modal_loops_` while it lives.
  const ModalLoops::Scope loop = modal_loops_.Enter([&ended] { ended = true; });
  // With `kSessionEndGraceMs` at 3000 and a start at tick 10000, the deadline is 13000; at tick
  // 12500 the wait is at most 500 ms.
  const ULONGLONG deadline = ::GetTickCount64() + kSessionEndGraceMs;
  while (!ended) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) {
      return;
    }
    // MWMO_INPUTAVAILABLE also returns for input already in the queue, so messages queued before
    // the wait do not sit until the deadline.
    const DWORD wait = ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now),
                                                     QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (wait != WAIT_OBJECT_0) {
      // Timed out, or the wait itself failed: either way there is nothing
      // more to wait for.
      return;
    }
    MSG message;
    // `ended` is checked before each peek, so the pump stops as soon as the modal loop ends and
    // the rest of the queue is left for the main loop.
    while (!ended && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Put back for the main loop, which ends on it.
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}
