#include "tray/tray_menu.h"

#include <variant>

#include "common/encodable_lookup.h"
#include "common/unique_handle.h"
#include "common/utf.h"

namespace {

TrayMenuItem ParseMenuItem(const flutter::EncodableMap& map) {
  TrayMenuItem item;
  // Only the int32 alternative counts: a number outside that range, which
  // arrives as int64, is no command number at all.
  if (const auto* id = FindAlternative<int32_t>(map, "id")) {
    item.id = *id;
  }
  if (const auto* label = FindAlternative<std::string>(map, "label")) {
    item.label = ToUtf16(*label);
  }
  if (const auto* enabled = FindAlternative<bool>(map, "enabled")) {
    item.enabled = *enabled;
  }
  if (const auto* checked = FindAlternative<bool>(map, "checked")) {
    item.checked = *checked;
  }
  if (const auto* separator = FindAlternative<bool>(map, "separator")) {
    item.separator = *separator;
  }
  if (const auto* children = FindAlternative<flutter::EncodableList>(map, "children")) {
    item.children = ParseMenuItems(*children);
  }
  return item;
}

// Appends one entry; an entry that cannot be appended is left out, and its
// submenu, if any, destroyed with it.
void AppendMenuItem(HMENU menu, const TrayMenuItem& item) {
  if (item.separator) {
    (void)::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return;
  }
  UINT flags = MF_STRING;
  if (!item.enabled) {
    flags |= MF_GRAYED;
  }
  if (item.checked) {
    flags |= MF_CHECKED;
  }
  if (item.children.empty()) {
    // Widened with its sign, as the identifier parameter is pointer-sized.
    const auto identifier = static_cast<UINT_PTR>(static_cast<INT_PTR>(item.id));
    (void)::AppendMenuW(menu, flags, identifier, item.label.c_str());
    return;
  }
  UniqueHMenu submenu(BuildPopupMenu(item.children));
  if (!submenu) {
    return;
  }
  if (::AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()),
                    item.label.c_str())) {
    // The parent menu owns it now and destroys it with itself.
    (void)submenu.release();
  }
}

}  // namespace

std::vector<TrayMenuItem> ParseMenuItems(const flutter::EncodableList& list) {
  std::vector<TrayMenuItem> items;
  for (const flutter::EncodableValue& element : list) {
    if (const auto* map = std::get_if<flutter::EncodableMap>(&element)) {
      items.push_back(ParseMenuItem(*map));
    }
  }
  return items;
}

HMENU BuildPopupMenu(const std::vector<TrayMenuItem>& items) {
  UniqueHMenu menu(::CreatePopupMenu());
  if (!menu) {
    return nullptr;
  }
  for (const TrayMenuItem& item : items) {
    AppendMenuItem(menu.get(), item);
  }
  return menu.release();
}
