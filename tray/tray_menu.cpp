#include "tray/tray_menu.h"

#include <string>

#include "common/utf.h"

namespace {

// Appends one entry; an entry that cannot be appended is left out, and its
// submenu, if any, destroyed with it.
void AppendMenuItem(HMENU menu, const TrayMenuItem& item) {
  if (item.separator) {
    (void)::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return;
  }
  const std::wstring label = AsWide(item.label);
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
    (void)::AppendMenuW(menu, flags, identifier, label.c_str());
    return;
  }
  UniqueHMenu submenu = BuildPopupMenu(item.children);
  if (!submenu) {
    return;
  }
  if (::AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()),
                    label.c_str())) {
    // The parent menu owns it now and destroys it with itself.
    (void)submenu.release();
  }
}

}  // namespace

UniqueHMenu BuildPopupMenu(const std::vector<TrayMenuItem>& items) {
  UniqueHMenu menu(::CreatePopupMenu());
  if (!menu) {
    return menu;
  }
  for (const TrayMenuItem& item : items) {
    AppendMenuItem(menu.get(), item);
  }
  return menu;
}
