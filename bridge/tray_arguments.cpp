/*
 * Builds TraySettings and its menu tree from the "setTray" map. ReadTraySettings takes the
 * top-level entries and hands the "items" list to ReadMenuItems, which calls ReadMenuItem for each
 * map element. ReadMenuItem in turn recurses into ReadMenuItems for "children", so the nesting
 * depth follows the input. Fields keep their struct defaults unless an entry has exactly the right
 * type.
 */
#include "bridge/tray_arguments.h"

#include <string>
#include <variant>

#include "bridge/encodable_lookup.h"
#include "common/utf16.h"

namespace {

std::u16string TextOrEmpty(const flutter::EncodableMap& map, const std::string& key) {
  const std::string* value = FindAlternative<std::string>(map, key);
  return value == nullptr ? std::u16string() : Utf8ToUtf16(*value);
}

// Sets `field` only when the entry holds exactly a T.
template <typename T>
void ReadExactly(const flutter::EncodableMap& map, const std::string& key, T& field) {
  // A "checked" sent as the integer 1 leaves the field as it was.
  if (const T* value = FindAlternative<T>(map, key)) {
    field = *value;
  }
}

TrayMenuItem ReadMenuItem(const flutter::EncodableMap& map) {
  TrayMenuItem item;
  ReadExactly(map, "id", item.id);
  item.label = TextOrEmpty(map, "label");
  ReadExactly(map, "enabled", item.enabled);
  ReadExactly(map, "checked", item.checked);
  ReadExactly(map, "separator", item.separator);
  if (const auto* children = FindAlternative<flutter::EncodableList>(map, "children")) {
    item.children = ReadMenuItems(*children);
  }
  return item;
}

}  // namespace

TraySettings ReadTraySettings(const flutter::EncodableMap& map) {
  TraySettings settings;
  settings.icon_path = TextOrEmpty(map, "icon");
  settings.tooltip = TextOrEmpty(map, "tooltip");
  ReadExactly(map, "rtl", settings.rtl);
  if (const auto* items = FindAlternative<flutter::EncodableList>(map, "items")) {
    settings.menu_items = ReadMenuItems(*items);
  }
  return settings;
}

std::vector<TrayMenuItem> ReadMenuItems(const flutter::EncodableList& list) {
  std::vector<TrayMenuItem> items;
  for (const flutter::EncodableValue& element : list) {
    // Skipped elements leave no gap: a list of a number followed by a map gives one item.
    if (const auto* map = std::get_if<flutter::EncodableMap>(&element)) {
      items.push_back(ReadMenuItem(*map));
    }
  }
  return items;
}
