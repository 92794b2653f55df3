// A strict reader of small JSON documents (RFC 8259): the whole text must be
// one value, in valid UTF-8, nested at most kMaxJsonDepth deep, with no
// object holding a key twice (a signed document must have one reading).
#ifndef UPDATE_JSON_READER_H_
#define UPDATE_JSON_READER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr size_t kMaxJsonDepth = 16;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  // A string's UTF-8 text, or a number exactly as written ("12", "-0.5e3").
  std::string text;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member named `key` of an object; null when absent or not an object.
  const JsonValue* Find(std::string_view key) const;
};

// The document's value, or nullopt with `problem` saying what is wrong and
// at which byte.
std::optional<JsonValue> ReadJson(std::string_view text, std::string* problem);

#endif  // UPDATE_JSON_READER_H_
