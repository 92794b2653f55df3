/*
 * Copies an entry out of a channel map as std::optional only when FindAlternative finds exactly
 * the asked alternative, so GetString, GetList and GetBool share one lookup.
 */
#include "bridge/encodable_lookup.h"

namespace {

template <typename T>
std::optional<T> CopyAlternative(const flutter::EncodableMap& map, const std::string& key) {
  // A missing key and a key holding another alternative both give nullopt; a found list is copied
  // whole into the result.
  if (const T* value = FindAlternative<T>(map, key)) {
    return *value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> GetString(const flutter::EncodableMap& map, const std::string& key) {
  return CopyAlternative<std::string>(map, key);
}

std::optional<flutter::EncodableList> GetList(const flutter::EncodableMap& map,
                                              const std::string& key) {
  return CopyAlternative<flutter::EncodableList>(map, key);
}

std::optional<bool> GetBool(const flutter::EncodableMap& map, const std::string& key) {
  return CopyAlternative<bool>(map, key);
}
