// What the channel's methods may do to the main window. The window's side
// implements it; the bridge only asks.
#ifndef BRIDGE_DESKTOP_WINDOW_H_
#define BRIDGE_DESKTOP_WINDOW_H_

#include <windows.h>

class DesktopWindow {
 public:
  // The owner of the dialogs and links the methods open.
  virtual HWND Handle() const = 0;
  // Restores a minimised window, shows a hidden one, and activates it.
  virtual void BringToFront() = 0;
  virtual void Hide() = 0;
  // Whether the window is on screen now (an update restarts the host so).
  virtual bool IsShown() const = 0;
  // From now on the window closes when asked to; asks it to, without waiting.
  virtual void Quit() = 0;

 protected:
  ~DesktopWindow() = default;
};

#endif  // BRIDGE_DESKTOP_WINDOW_H_
