/*
 * Turns the argument maps of the notify, autostart and program-picker calls into structs of UTF-16
 * text, each entry read through FindAlternative or GetBool, so a missing or mistyped entry becomes
 * an empty string or false.
 */
#include "bridge/method_arguments.h"

#include <variant>

#include "bridge/encodable_lookup.h"
#include "common/utf.h"

namespace {

std::wstring StringOrEmpty(const flutter::EncodableMap& map, const std::string& key) {
  const std::string* value = FindAlternative<std::string>(map, key);
  return value == nullptr ? std::wstring() : ToUtf16(*value);
}

}  // namespace

NotifyArguments ReadNotifyArguments(const flutter::EncodableMap& map) {
  return {StringOrEmpty(map, "title"), StringOrEmpty(map, "body")};
}

AutostartArguments ReadAutostartArguments(const flutter::EncodableMap& map) {
  // Only a real bool counts: an "enabled" sent as the integer 1 leaves it false.
  return {GetBool(map, "enabled").value_or(false), StringOrEmpty(map, "command")};
}

std::optional<PickProgramArguments> ReadPickProgramArguments(
    const flutter::EncodableValue* arguments) {
  // A null pointer and a value that is not a map both end in nullopt.
  const auto* map = arguments == nullptr ? nullptr : std::get_if<flutter::EncodableMap>(arguments);
  if (map == nullptr) {
    return std::nullopt;
  }
  return PickProgramArguments{StringOrEmpty(*map, "title"), StringOrEmpty(*map, "label")};
}
