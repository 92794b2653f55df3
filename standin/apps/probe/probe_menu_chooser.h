// Chooses an entry of the next popup menu that this thread opens, as a
// keyboard user would: it moves to the entry and presses Enter.
#ifndef STANDIN_APPS_PROBE_PROBE_MENU_CHOOSER_H_
#define STANDIN_APPS_PROBE_PROBE_MENU_CHOOSER_H_

#include <windows.h>

#include <cstdint>
#include <vector>

namespace probe {

class MenuChooser {
 public:
  MenuChooser() = default;
  ~MenuChooser();
  MenuChooser(const MenuChooser&) = delete;
  MenuChooser& operator=(const MenuChooser&) = delete;

  // Arms for the next popup menu, replacing an earlier arming. `path` counts
  // entries from 1 over every entry shown, separators included, one number
  // per menu level; an empty path dismisses the menu with Esc. False when no
  // timer can be had.
  bool Arm(std::vector<uint32_t> path);
  bool armed() const { return timer_ != 0; }

  // How long a menu may stay open after the chooser found it before it is
  // ended by force, so that a failing test cannot hang in the menu's loop.
  static constexpr DWORD kSafetyMs = 5000;

 private:
  enum class Phase { kWaiting, kChoosing, kClosing };

  // A thread timer: it fires inside the menu's own message loop.
  static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR timer, DWORD time);
  void Step();
  // One level deeper, or Enter at the last level.
  void ChooseAtLevel(HWND menu_window);
  void Disarm();

  UINT_PTR timer_ = 0;
  Phase phase_ = Phase::kWaiting;
  std::vector<uint32_t> path_;
  size_t level_ = 0;
  HMENU top_menu_ = nullptr;
  HMENU current_menu_ = nullptr;
  DWORD deadline_ = 0;
};

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_MENU_CHOOSER_H_
