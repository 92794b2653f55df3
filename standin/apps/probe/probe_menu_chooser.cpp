#include "probe_menu_chooser.h"

#include <map>
#include <string_view>
#include <utility>

namespace probe {

namespace {

constexpr UINT kStepMs = 15;
constexpr wchar_t kMenuClass[] = L"#32768";

// Thread timers carry no data of their own: find the chooser by timer id.
std::map<UINT_PTR, MenuChooser*>& Choosers() {
  static std::map<UINT_PTR, MenuChooser*> choosers;
  return choosers;
}

struct OpenMenu {
  HWND window;
  HMENU menu;
};

BOOL CALLBACK CollectMenu(HWND window, LPARAM param) {
  wchar_t name[16] = {};
  if (::IsWindowVisible(window) && ::GetClassNameW(window, name, 16) > 0 &&
      std::wstring_view(name) == kMenuClass) {
    const auto menu = reinterpret_cast<HMENU>(::SendMessageW(window, MN_GETHMENU, 0, 0));
    reinterpret_cast<std::vector<OpenMenu>*>(param)->push_back({window, menu});
  }
  return TRUE;
}

// The popup menus this thread shows, in no particular order.
std::vector<OpenMenu> OpenMenus() {
  std::vector<OpenMenu> menus;
  (void)::EnumThreadWindows(::GetCurrentThreadId(), CollectMenu, reinterpret_cast<LPARAM>(&menus));
  return menus;
}

HWND WindowOf(const std::vector<OpenMenu>& menus, HMENU menu) {
  for (const OpenMenu& open : menus) {
    if (open.menu == menu) {
      return open.window;
    }
  }
  return nullptr;
}

void PressKey(HWND menu_window, WPARAM key) {
  // The menu's loop reads the thread's keyboard messages whatever window
  // they are posted to.
  (void)::PostMessageW(menu_window, WM_KEYDOWN, key, 1);
}

bool TimeReached(DWORD now, DWORD deadline) {
  return static_cast<LONG>(now - deadline) >= 0;
}

}  // namespace

MenuChooser::~MenuChooser() {
  Disarm();
}

bool MenuChooser::Arm(std::vector<uint32_t> path) {
  Disarm();
  timer_ = ::SetTimer(nullptr, 0, kStepMs, &MenuChooser::OnTimer);
  if (timer_ == 0) {
    return false;
  }
  Choosers()[timer_] = this;
  path_ = std::move(path);
  phase_ = Phase::kWaiting;
  level_ = 0;
  top_menu_ = nullptr;
  current_menu_ = nullptr;
  return true;
}

void MenuChooser::Disarm() {
  if (timer_ == 0) {
    return;
  }
  (void)::KillTimer(nullptr, timer_);
  Choosers().erase(timer_);
  timer_ = 0;
}

void CALLBACK MenuChooser::OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  const auto found = Choosers().find(timer);
  if (found != Choosers().end()) {
    found->second->Step();
  }
}

void MenuChooser::Step() {
  const std::vector<OpenMenu> menus = OpenMenus();
  const DWORD now = ::GetTickCount();
  if (phase_ == Phase::kWaiting) {
    if (menus.empty()) {
      return;
    }
    // The first menu seen is the one that just opened; its submenus open
    // only when the chooser enters them.
    top_menu_ = menus.front().menu;
    current_menu_ = top_menu_;
    deadline_ = now + kSafetyMs;
    phase_ = Phase::kChoosing;
  }
  if (WindowOf(menus, top_menu_) == nullptr) {
    // Closed, by the chooser's own keys or by anyone else; a menu opened
    // since then is not this chooser's.
    Disarm();
    return;
  }
  if (TimeReached(now, deadline_)) {
    (void)::EndMenu();
    Disarm();
    return;
  }
  if (phase_ == Phase::kClosing) {
    // Each Esc closes one level.
    PressKey(WindowOf(menus, top_menu_), VK_ESCAPE);
    return;
  }
  const HWND window = WindowOf(menus, current_menu_);
  if (window == nullptr) {
    // The submenu entered on the last step is not shown yet.
    return;
  }
  ChooseAtLevel(window);
}

void MenuChooser::ChooseAtLevel(HWND menu_window) {
  phase_ = Phase::kClosing;
  if (path_.empty()) {
    PressKey(menu_window, VK_ESCAPE);
    return;
  }
  const int count = ::GetMenuItemCount(current_menu_);
  const uint32_t number = path_[level_];
  if (count <= 0 || number > static_cast<uint32_t>(count)) {
    // No such entry: the menu is dismissed on the next steps.
    return;
  }
  const int index = static_cast<int>(number - 1);
  RECT entry{};
  if (!::GetMenuItemRect(nullptr, current_menu_, static_cast<UINT>(index), &entry)) {
    return;
  }
  // The pointer moves onto the entry; separators and greyed entries are
  // reached too, which the arrow keys would skip.
  const POINT centre{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2};
  (void)::PostMessageW(menu_window, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
  if (level_ + 1 == path_.size()) {
    PressKey(menu_window, VK_RETURN);
    return;
  }
  const HMENU submenu = ::GetSubMenu(current_menu_, index);
  if (submenu == nullptr) {
    return;
  }
  PressKey(menu_window, VK_RIGHT);
  current_menu_ = submenu;
  ++level_;
  phase_ = Phase::kChoosing;
}

}  // namespace probe
