#include "bridge/method_arguments.h"

#include <variant>

#include "bridge/encodable_lookup.h"
#include "common/utf.h"

namespace {

std::wstring StringOrEmpty(const flutter::EncodableMap& map, const std::string& key) {
  const std::string* value = FindAlternative<std::string>(map, key);
  return value == nullptr ? std::wstring() : ToUtf16(*value);
}

// Sets `field` only when the entry holds exactly a T.
template <typename T>
void ReadExactly(const flutter::EncodableMap& map, const std::string& key, T& field) {
  if (const T* value = FindAlternative<T>(map, key)) {
    field = *value;
  }
}

TrayMenuItem ReadMenuItem(const flutter::EncodableMap& map) {
  TrayMenuItem item;
  ReadExactly(map, "id", item.id);
  item.label = StringOrEmpty(map, "label");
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
  settings.icon_path = StringOrEmpty(map, "icon");
  settings.tooltip = StringOrEmpty(map, "tooltip");
  settings.rtl = GetBool(map, "rtl").value_or(false);
  if (const auto* items = FindAlternative<flutter::EncodableList>(map, "items")) {
    settings.menu_items = ReadMenuItems(*items);
  }
  return settings;
}

std::vector<TrayMenuItem> ReadMenuItems(const flutter::EncodableList& list) {
  std::vector<TrayMenuItem> items;
  for (const flutter::EncodableValue& element : list) {
    if (const auto* map = std::get_if<flutter::EncodableMap>(&element)) {
      items.push_back(ReadMenuItem(*map));
    }
  }
  return items;
}

NotifyArguments ReadNotifyArguments(const flutter::EncodableMap& map) {
  return {StringOrEmpty(map, "title"), StringOrEmpty(map, "body")};
}

AutostartArguments ReadAutostartArguments(const flutter::EncodableMap& map) {
  return {GetBool(map, "enabled").value_or(false), StringOrEmpty(map, "command")};
}

std::optional<PickProgramArguments> ReadPickProgramArguments(
    const flutter::EncodableValue* arguments) {
  const auto* map = arguments == nullptr ? nullptr : std::get_if<flutter::EncodableMap>(arguments);
  if (map == nullptr) {
    return std::nullopt;
  }
  return PickProgramArguments{StringOrEmpty(*map, "title"), StringOrEmpty(*map, "label")};
}
