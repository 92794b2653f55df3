// DPI-aware top-level window: the base of the host's main window.
#ifndef RUNNER_WIN32_WINDOW_H_
#define RUNNER_WIN32_WINDOW_H_

#include <windows.h>

#include <cstdint>
#include <string>

class Win32Window {
 public:
  // Logical (96-DPI) units.
  struct Point {
    int32_t x;
    int32_t y;
  };
  struct Size {
    int32_t width;
    int32_t height;
  };

  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window, hidden, with origin and size scaled to the DPI of the
  // monitor nearest to the origin. False when the native window cannot be
  // created or OnCreated fails.
  bool Create(const std::wstring& title, const Point& origin, const Size& size);
  bool Show();
  // Destroys the native window, if any.
  void Destroy();
  // When set, destroying the window ends the message loop.
  void SetQuitWhenDestroyed(bool quit_when_destroyed);

  HWND Handle() const;
  RECT ClientArea() const;
  // Makes `content` the child that fills the client area and takes the
  // keyboard focus whenever the window is active.
  void SetContent(HWND content);

  static LRESULT CALLBACK WindowProc(HWND window,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam) noexcept;

 protected:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  virtual bool OnCreated();
  virtual void OnDestroying();

 private:
  bool quit_when_destroyed_ = false;
  HWND handle_ = nullptr;
  HWND content_ = nullptr;
};

// Dark or light title bar, following the user's application mode. Leaves the
// title bar alone when the setting cannot be read.
void ApplyTitleBarTheme(HWND window);

#endif  // RUNNER_WIN32_WINDOW_H_
