// Menu entries for tables: an entry, a separator and a submenu in one call.
#ifndef TESTS_UNIT_TRAY_MENU_ITEMS_H_
#define TESTS_UNIT_TRAY_MENU_ITEMS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tray/tray_settings.h"

namespace tray_test {

using Items = std::vector<TrayMenuItem>;

// Sets each field from the arguments in order, so a table row only needs the leading ones; a
// submenu is just an item with a non-empty children list.
inline TrayMenuItem Item(int32_t id,
                         std::u16string label,
                         bool enabled = true,
                         bool checked = false,
                         bool separator = false,
                         Items children = {}) {
  TrayMenuItem item;
  item.id = id;
  item.label = std::move(label);
  item.enabled = enabled;
  item.checked = checked;
  item.separator = separator;
  item.children = std::move(children);
  return item;
}

// A separator is id 0, an empty label and the separator flag, with enabled left true.
inline TrayMenuItem Separator() {
  return Item(0, u"", true, false, true);
}

// The id comes last and defaults to 0, so most rows can leave it out.
inline TrayMenuItem Submenu(std::u16string label, Items children, int32_t id = 0) {
  return Item(id, std::move(label), true, false, false, std::move(children));
}

}  // namespace tray_test

#endif  // TESTS_UNIT_TRAY_MENU_ITEMS_H_
