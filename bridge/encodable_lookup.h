// Typed lookups in a channel map by UTF-8 key. An entry counts only when it
// holds exactly the asked alternative: an integer 1 is not a bool.
#ifndef BRIDGE_ENCODABLE_LOOKUP_H_
#define BRIDGE_ENCODABLE_LOOKUP_H_

#include <optional>
#include <string>
#include <variant>

#include <flutter/encodable_value.h>

// The entry under the string key `key` when it holds a T, otherwise null.
template <typename T>
const T* FindAlternative(const flutter::EncodableMap& map, const std::string& key) {
  const auto entry = map.find(flutter::EncodableValue(key));
  if (entry == map.end()) {
    return nullptr;
  }
  return std::get_if<T>(&entry->second);
}

std::optional<std::string> GetString(const flutter::EncodableMap& map, const std::string& key);
std::optional<flutter::EncodableList> GetList(const flutter::EncodableMap& map,
                                              const std::string& key);
std::optional<bool> GetBool(const flutter::EncodableMap& map, const std::string& key);

#endif  // BRIDGE_ENCODABLE_LOOKUP_H_
