// What the application says about the tray icon at once: the image, the
// tooltip and the tree of menu entries. Plain values in UTF-16, without
// Windows, so that reading them from the channel can be tested anywhere.
#ifndef TRAY_TRAY_SETTINGS_H_
#define TRAY_TRAY_SETTINGS_H_

#include <cstdint>
#include <string>
#include <vector>

struct TrayMenuItem {
  int32_t id = 0;
  std::u16string label;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  std::vector<TrayMenuItem> children;
};

struct TraySettings {
  // The image file; its "-dark" variant is preferred on a dark taskbar.
  std::u16string icon_path;
  std::u16string tooltip;
  // The menu opens laid out right to left.
  bool rtl = false;
  std::vector<TrayMenuItem> menu_items;
};

#endif  // TRAY_TRAY_SETTINGS_H_
