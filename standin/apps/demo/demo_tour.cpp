#include "demo_tour.h"

#include <commctrl.h>
#include <shellapi.h>

#include <vector>

#include "demo_system.h"
#include "screen_capture.h"

namespace demo {

namespace {

constexpr wchar_t kWindowClass[] = L"TovarinDemoTour";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTickMs = 100;
// The host's tray icon: its identity and callback message.
constexpr UINT kTrayIconId = 1;
constexpr UINT kTrayCallbackMessage = WM_APP + 1;
constexpr wchar_t kMenuClass[] = L"#32768";
constexpr wchar_t kDialogClass[] = L"#32770";
// Wine draws the notification area as a window of its own.
constexpr wchar_t kWineTrayClass[] = L"__winex11_standalone_tray";
constexpr wchar_t kWineTrayIconClass[] = L"__winex11_tray_icon";
// The file-name box of the file-open dialog: a plain edit under Wine, a
// combo box holding one on Windows.
constexpr int kFileNameEditId = 1152;
constexpr int kFileNameComboId = 1148;
constexpr int kShotMargin = 12;

HMODULE ThisModule() {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ThisModule), &module)) {
    return nullptr;
  }
  return module;
}

bool HasClass(HWND window, const wchar_t* name) {
  wchar_t found[64] = {};
  return ::GetClassNameW(window, found, ARRAYSIZE(found)) > 0 && ::lstrcmpW(found, name) == 0;
}

// Visible top-level windows of this thread (menus and dialogs that the host
// opens on the one UI thread) with the given class.
std::vector<HWND> VisibleThreadWindows(const wchar_t* class_name) {
  struct Search {
    const wchar_t* class_name;
    std::vector<HWND> found;
  } search{class_name, {}};
  // FALSE only means that the thread has no windows left to list.
  (void)::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (::IsWindowVisible(window) && HasClass(window, s->class_name)) {
          s->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A balloon is a tooltip window with the balloon style, shown by the shell
// in another process.
std::vector<HWND> VisibleBalloons() {
  std::vector<HWND> found;
  (void)::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        DWORD process = 0;
        (void)::GetWindowThreadProcessId(window, &process);
        if (process != ::GetCurrentProcessId() && ::IsWindowVisible(window) &&
            HasClass(window, TOOLTIPS_CLASSW) &&
            (::GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) != 0) {
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

RECT WindowRect(HWND window) {
  RECT rect{};
  if (window == nullptr || !::GetWindowRect(window, &rect)) {
    return RECT{};
  }
  return rect;
}

// Where the host's icon sits in the notification area; empty when unknown.
RECT TrayIconRect(HWND owner) {
  NOTIFYICONIDENTIFIER icon{};
  icon.cbSize = sizeof(icon);
  icon.hWnd = owner;
  icon.uID = kTrayIconId;
  RECT rect{};
  if (SUCCEEDED(::Shell_NotifyIconGetRect(&icon, &rect))) {
    return rect;
  }
  const HWND tray = ::FindWindowW(kWineTrayClass, nullptr);
  return tray == nullptr ? RECT{}
                         : WindowRect(::FindWindowExW(tray, nullptr, kWineTrayIconClass, nullptr));
}

// The notification area around the icon, for the screenshots.
RECT TrayArea(HWND owner) {
  return UnionOf(TrayIconRect(owner), WindowRect(::FindWindowW(kWineTrayClass, nullptr)));
}

void PostKey(HWND window, WPARAM key) {
  // A lost key shows up as a step that times out.
  (void)::PostMessageW(window, WM_KEYDOWN, key, 0);
}

HWND FileNameBox(HWND dialog) {
  if (const HWND edit = ::GetDlgItem(dialog, kFileNameEditId)) {
    return edit;
  }
  const HWND combo = ::GetDlgItem(dialog, kFileNameComboId);
  if (combo == nullptr) {
    return nullptr;
  }
  // ComboBoxEx32 > ComboBox > Edit, or the edit right under the combo box.
  HWND inner = ::FindWindowExW(combo, nullptr, L"ComboBox", nullptr);
  HWND edit = ::FindWindowExW(inner != nullptr ? inner : combo, nullptr, L"Edit", nullptr);
  return edit;
}

}  // namespace

const Tour::Step Tour::kSteps[] = {
    {"window", &Tour::Nothing, &Tour::WindowShown, 1000, 15000},
    {"start at login", &Tour::ToggleStartAtLogin, &Tour::Idle, 200, 10000},
    {"tray menu", &Tour::OpenTrayMenu, &Tour::DriveTrayMenu, 0, 10000},
    {"connect", &Tour::Connect, &Tour::CatchBalloon, 0, 10000},
    {"open website", &Tour::OpenWebsite, &Tour::Idle, 0, 10000},
    {"choose program", &Tour::ChooseProgram, &Tour::DriveProgramPicker, 0, 15000},
    {"window shot", &Tour::Nothing, &Tour::ShootWindow, 800, 5000},
    {"close to tray", &Tour::Close, &Tour::ClosedToTray, 0, 10000},
    {"tray click", &Tour::ClickTrayIcon, &Tour::WindowBack, 0, 10000},
    {"second start", &Tour::StartSecondInstance, &Tour::SecondStartHandedOver, 0, 20000},
    {"disconnect", &Tour::Disconnect, &Tour::Idle, 200, 10000},
    {"stop at login", &Tour::StopStartAtLogin, &Tour::Idle, 200, 10000},
    {"show window", &Tour::ShowWindow, &Tour::Idle, 200, 10000},
    {"quit", &Tour::Quit, &Tour::Never, 0, 10000},
};

Tour::Tour(std::shared_ptr<Demo> demo, Options options)
    : demo_(std::move(demo)), options_(std::move(options)) {}

Tour::~Tour() {
  Stop();
}

bool Tour::Start() {
  const HMODULE module = ThisModule();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Tour::WindowProc;
  window_class.hInstance = module;
  window_class.lpszClassName = kWindowClass;
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  window_ =
      ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, this);
  if (window_ == nullptr || ::SetTimer(window_, kTimerId, kTickMs, nullptr) == 0) {
    Stop();
    return false;
  }
  earlier_run_value_ = ReadRunValue();
  demo_->set_event_observer([this](const MethodCall& event) { ++events_[event.method]; });
  Log("tour begins");
  BeginStep(0);
  return true;
}

void Tour::Stop() {
  finished_ = true;
  demo_->set_event_observer({});
  if (second_start_) {
    DWORD code = 0;
    if (::GetExitCodeProcess(second_start_.get(), &code) && code == STILL_ACTIVE) {
      // Ours, and it should have ended long ago.
      (void)::TerminateProcess(second_start_.get(), 1);
    }
    second_start_.reset();
  }
  if (window_ != nullptr) {
    // Destroying the window ends its timer.
    (void)::DestroyWindow(window_);
    window_ = nullptr;
    (void)::UnregisterClassW(kWindowClass, ThisModule());
  }
}

LRESULT CALLBACK Tour::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_TIMER && wparam == kTimerId) {
    if (auto* tour = reinterpret_cast<Tour*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
      tour->Tick();
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void Tour::Tick() {
  if (finished_ || !demo_->running()) {
    return;
  }
  const Step& step = kSteps[step_];
  const DWORD elapsed = ::GetTickCount() - step_started_;
  if (elapsed >= step.timeout_ms) {
    Log(std::string("tour step ") + step.name + " timed out");
    CleanUpStep();
  } else if (elapsed < step.settle_ms || !(this->*step.done)()) {
    return;
  }
  if (step_ + 1 < ARRAYSIZE(kSteps)) {
    BeginStep(step_ + 1);
  } else {
    finished_ = true;
  }
}

void Tour::BeginStep(size_t index) {
  step_ = index;
  step_started_ = ::GetTickCount();
  phase_ = 0;
  phase_started_ = step_started_;
  Log(std::string("tour step ") + kSteps[index].name);
  (this->*kSteps[index].begin)();
}

void Tour::CleanUpStep() {
  // Whatever a step left open must not hold up the steps after it.
  if (!VisibleThreadWindows(kMenuClass).empty()) {
    // Closes the menu, submenus and all, as Esc pressed twice would.
    (void)::EndMenu();
  }
  for (const HWND dialog : VisibleThreadWindows(kDialogClass)) {
    (void)::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

bool Tour::Idle() {
  return demo_->pending_calls() == 0;
}

bool Tour::WindowShown() {
  const HWND top = Top();
  return Idle() && top != nullptr && ::IsWindowVisible(top);
}

void Tour::ToggleStartAtLogin() {
  demo_->RunCommand(kStartAtLogin);
}

void Tour::OpenTrayMenu() {
  const HWND top = Top();
  // The menu opens at the cursor: put it on the icon's lower right corner, as
  // a user's click would, leaving the icon in sight beside the menu.
  const RECT icon = TrayIconRect(top);
  if (!::IsRectEmpty(&icon)) {
    (void)::SetCursorPos(icon.right - 1, icon.bottom - 1);
  }
  (void)::PostMessageW(top, kTrayCallbackMessage, kTrayIconId, WM_RBUTTONUP);
}

bool Tour::DriveTrayMenu() {
  const DWORD now = ::GetTickCount();
  const std::vector<HWND> menus = VisibleThreadWindows(kMenuClass);
  switch (phase_) {
    case 0:
      // Down to "Server" (Connect, Disconnect, Server: greyed entries are not
      // skipped, separators are) and into its submenu.
      if (!menus.empty()) {
        for (const WPARAM key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}) {
          PostKey(menus.front(), key);
        }
        phase_ = 1;
        phase_started_ = now;
      }
      return false;
    case 1:
      if (menus.size() >= 2 && now - phase_started_ >= 600) {
        RECT area = TrayArea(Top());
        for (const HWND menu : menus) {
          area = UnionOf(area, WindowRect(menu));
        }
        Shoot("tray-menu", Inflated(area, kShotMargin));
        // The second server.
        PostKey(menus.front(), VK_DOWN);
        PostKey(menus.front(), VK_RETURN);
        phase_ = 2;
      }
      return false;
    default:
      return menus.empty() && EventCount("trayMenu") > 0 && Idle();
  }
}

void Tour::Connect() {
  demo_->RunCommand(kConnect);
}

bool Tour::CatchBalloon() {
  const std::vector<HWND> balloons = VisibleBalloons();
  if (balloons.empty() || !Idle()) {
    return false;
  }
  const DWORD now = ::GetTickCount();
  if (phase_ == 0) {
    phase_ = 1;
    phase_started_ = now;
    return false;
  }
  // Let it finish drawing.
  if (now - phase_started_ < 500) {
    return false;
  }
  RECT area = TrayArea(Top());
  for (const HWND balloon : balloons) {
    area = UnionOf(area, WindowRect(balloon));
  }
  Shoot("balloon", Inflated(area, kShotMargin));
  return true;
}

void Tour::OpenWebsite() {
  demo_->RunCommand(kOpenWebsite);
}

void Tour::ChooseProgram() {
  demo_->RunCommand(kChooseProgram);
}

bool Tour::DriveProgramPicker() {
  if (phase_ == 1) {
    return Idle();
  }
  for (const HWND dialog : VisibleThreadWindows(kDialogClass)) {
    const HWND box = FileNameBox(dialog);
    if (box == nullptr) {
      continue;
    }
    // The host itself: a program that surely exists.
    (void)::SetWindowTextW(box, ExecutablePath().c_str());
    PostKey(box, VK_RETURN);
    phase_ = 1;
    break;
  }
  return false;
}

bool Tour::ShootWindow() {
  Shoot("window", WindowRect(Top()));
  return true;
}

void Tour::Close() {
  // As the caption's close button would.
  (void)::PostMessageW(Top(), WM_CLOSE, 0, 0);
}

bool Tour::ClosedToTray() {
  const HWND top = Top();
  return EventCount("closeRequested") > 0 && Idle() && top != nullptr && !::IsWindowVisible(top);
}

void Tour::ClickTrayIcon() {
  (void)::PostMessageW(Top(), kTrayCallbackMessage, kTrayIconId, WM_LBUTTONUP);
}

bool Tour::WindowBack() {
  const HWND top = Top();
  return EventCount("trayClicked") > 0 && Idle() && top != nullptr && ::IsWindowVisible(top);
}

void Tour::StartSecondInstance() {
  // The same data directory, so the same instance; nothing else, so that a
  // start that did not hand over would not tour again.
  std::wstring command_line = QuoteArgument(ExecutablePath());
  for (const std::string& data_dir : options_.data_dirs) {
    command_line += L" " + QuoteArgument(ToWide(data_dir));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    Log("second start failed with " + std::to_string(::GetLastError()));
    return;
  }
  second_start_ = UniqueKernelHandle(process.hProcess);
  const UniqueKernelHandle thread(process.hThread);
}

bool Tour::SecondStartHandedOver() {
  if (!second_start_ || ::WaitForSingleObject(second_start_.get(), 0) != WAIT_OBJECT_0 ||
      EventCount("shown") == 0 || !Idle()) {
    return false;
  }
  DWORD code = 0;
  if (::GetExitCodeProcess(second_start_.get(), &code)) {
    Log("second start ended with " + std::to_string(code));
  }
  second_start_.reset();
  return true;
}

void Tour::Disconnect() {
  demo_->RunCommand(kDisconnect);
}

void Tour::StopStartAtLogin() {
  if (demo_->page().state.start_at_login) {
    demo_->RunCommand(kStartAtLogin);
  }
  if (earlier_run_value_) {
    Log("putting the earlier Run value back");
    demo_->Call("setAutostart",
                Value(Map{{"enabled", true}, {"command", ToUtf8(*earlier_run_value_)}}));
  }
}

void Tour::ShowWindow() {
  demo_->RunCommand(kShowWindow);
}

void Tour::Quit() {
  Log("tour done");
  demo_->RunCommand(kQuit);
}

void Tour::Shoot(const char* name, const RECT& area) {
  if (options_.shots_folder.empty()) {
    return;
  }
  const std::wstring path = ToWide(options_.shots_folder) + L"\\tovarin-" + ToWide(name) + L".bmp";
  if (SaveScreenArea(area, path)) {
    Log(std::string("shot ") + name + " " + ToUtf8(path));
  } else {
    Log(std::string("shot ") + name + " failed");
  }
}

int Tour::EventCount(const std::string& name) const {
  const auto found = events_.find(name);
  return found == events_.end() ? 0 : found->second;
}

}  // namespace demo
