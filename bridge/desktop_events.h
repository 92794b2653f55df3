// What the window's side tells the application, in plain values. The bridge
// implements it and turns each report into an event on the channel.
#ifndef BRIDGE_DESKTOP_EVENTS_H_
#define BRIDGE_DESKTOP_EVENTS_H_

#include "common/hand_over.h"

// Why the user's session is ending.
enum class SessionEndReason {
  kLogoff,
  // An installer or the restart manager closes the application.
  kCloseApp,
  kShutdown,
};

enum class PowerChange {
  kSuspending,
  kResumed,
};

enum class SessionLock {
  kLocked,
  kUnlocked,
};

class DesktopEvents {
 public:
  // Closing was asked for (the close button, Alt+F4, another program) before
  // the application quit.
  virtual void OnCloseRequested() = 0;
  // A second start brought the window forward.
  virtual void OnShown() = 0;
  // A second start handed over its command line.
  virtual void OnSecondInstance(const HandOver& hand_over) = 0;
  virtual void OnSessionEnding(SessionEndReason reason) = 0;
  virtual void OnPowerChange(PowerChange change) = 0;
  // The user's session was locked or unlocked.
  virtual void OnSessionLock(SessionLock lock) = 0;
  // The application's first frame is up: from now on it listens for events.
  virtual void OnFirstFrame() = 0;

 protected:
  ~DesktopEvents() = default;
};

#endif  // BRIDGE_DESKTOP_EVENTS_H_
