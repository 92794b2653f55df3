// "setTray"'s arguments, from any bytes through the standard codec: whatever
// the value, the settings and the menu tree read from it follow the value
// entry for entry (only maps are entries, only exact alternatives count, the
// rest take their defaults), and every text is well-formed UTF-16 that says
// exactly what well-formed UTF-8 said.
#include <flutter/encodable_value.h>
#include <flutter/standard_message_codec.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bridge/tray_arguments.h"
#include "common/utf16.h"
#include "promise.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

bool IsWellFormedUtf16(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        return false;
      }
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

template <typename T>
const T* Entry(const EncodableMap& map, const char* key) {
  const auto found = map.find(EncodableValue(std::string(key)));
  return found == map.end() ? nullptr : std::get_if<T>(&found->second);
}

// The text read for `key`: empty without a string there; otherwise the
// string itself when it was well-formed, and in any case well-formed.
void CheckText(const EncodableMap& map, const char* key, const std::u16string& read) {
  const std::string* source = Entry<std::string>(map, key);
  if (source == nullptr) {
    PROMISE(read.empty());
    return;
  }
  PROMISE(IsWellFormedUtf16(read));
  PROMISE(read.size() <= source->size());
  if (DecodeUtf8(*source, nullptr)) {
    PROMISE(Utf16ToUtf8(read) == *source);
  } else {
    PROMISE(read.find(u'\uFFFD') != std::u16string::npos);
  }
}

template <typename T>
T ExactOr(const EncodableMap& map, const char* key, T fallback) {
  const T* value = Entry<T>(map, key);
  return value == nullptr ? fallback : *value;
}

void CheckItems(const EncodableList& list, const std::vector<TrayMenuItem>& items);

void CheckItem(const EncodableMap& map, const TrayMenuItem& item) {
  PROMISE(item.id == ExactOr<int32_t>(map, "id", 0));
  PROMISE(item.enabled == ExactOr<bool>(map, "enabled", true));
  PROMISE(item.checked == ExactOr<bool>(map, "checked", false));
  PROMISE(item.separator == ExactOr<bool>(map, "separator", false));
  CheckText(map, "label", item.label);
  if (const auto* children = Entry<EncodableList>(map, "children")) {
    CheckItems(*children, item.children);
  } else {
    PROMISE(item.children.empty());
  }
}

void CheckItems(const EncodableList& list, const std::vector<TrayMenuItem>& items) {
  size_t next = 0;
  for (const EncodableValue& element : list) {
    if (const auto* map = std::get_if<EncodableMap>(&element)) {
      PROMISE(next < items.size());
      CheckItem(*map, items[next++]);
    }
  }
  PROMISE(next == items.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::unique_ptr<EncodableValue> value =
      flutter::StandardMessageCodec::GetInstance().DecodeMessage(data, size);
  if (!value) {
    return 0;
  }
  if (const auto* map = std::get_if<EncodableMap>(value.get())) {
    const TraySettings settings = ReadTraySettings(*map);
    CheckText(*map, "icon", settings.icon_path);
    CheckText(*map, "tooltip", settings.tooltip);
    PROMISE(settings.rtl == ExactOr<bool>(*map, "rtl", false));
    if (const auto* items = Entry<EncodableList>(*map, "items")) {
      CheckItems(*items, settings.menu_items);
    } else {
      PROMISE(settings.menu_items.empty());
    }
  } else if (const auto* list = std::get_if<EncodableList>(value.get())) {
    CheckItems(*list, ReadMenuItems(*list));
  }
  return 0;
}
