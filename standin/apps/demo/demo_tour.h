// The scripted tour: it goes through every service of the host by itself
// (the tray menu with its submenu, a balloon, start at login, a link, the
// program picker, closing, a tray click, a second start), saves screenshots
// on the way, puts everything back and quits.
#ifndef STANDIN_APPS_DEMO_DEMO_TOUR_H_
#define STANDIN_APPS_DEMO_DEMO_TOUR_H_

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "demo.h"
#include "demo_options.h"
#include "kernel_handles.h"

namespace demo {

class Tour {
 public:
  Tour(std::shared_ptr<Demo> demo, Options options);
  ~Tour();
  Tour(const Tour&) = delete;
  Tour& operator=(const Tour&) = delete;

  // Starts the tour's clock; false when its window cannot be made.
  bool Start();
  // The engine is going away: no more steps.
  void Stop();

 private:
  struct Step {
    const char* name;
    void (Tour::*begin)();
    // Polled while the demo has no call in flight; true ends the step.
    bool (Tour::*done)();
    DWORD settle_ms;
    DWORD timeout_ms;
  };
  static const Step kSteps[];

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Tick();
  void BeginStep(size_t index);
  void CleanUpStep();

  // Steps.
  void Nothing() {}
  bool Idle();
  bool WindowShown();
  void ToggleStartAtLogin();
  void OpenTrayMenu();
  bool DriveTrayMenu();
  void Connect();
  bool CatchBalloon();
  void OpenWebsite();
  void ChooseProgram();
  bool DriveProgramPicker();
  bool ShootWindow();
  void Close();
  bool ClosedToTray();
  void ClickTrayIcon();
  bool WindowBack();
  void StartSecondInstance();
  bool SecondStartHandedOver();
  void Disconnect();
  void StopStartAtLogin();
  void ShowWindow();
  void Quit();
  bool Never() { return false; }

  void Shoot(const char* name, const RECT& area);
  int EventCount(const std::string& name) const;
  HWND Top() const { return demo_->TopLevel(); }

  std::shared_ptr<Demo> demo_;
  Options options_;
  HWND window_ = nullptr;
  size_t step_ = 0;
  DWORD step_started_ = 0;
  bool finished_ = false;
  std::map<std::string, int> events_;
  // The Run value before the tour, put back at its end.
  std::optional<std::wstring> earlier_run_value_;

  // Inside the menu and dialog steps.
  int phase_ = 0;
  DWORD phase_started_ = 0;
  UniqueKernelHandle second_start_;
};

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_DEMO_TOUR_H_
