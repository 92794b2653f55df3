// Channel values written as literals in test tables. The wrapper's
// conversions to flutter::EncodableValue are explicit, as the engine's are;
// these types make them implicit where a table spells many values.
#ifndef TESTS_UNIT_ENCODABLE_LITERALS_H_
#define TESTS_UNIT_ENCODABLE_LITERALS_H_

#include <flutter/encodable_value.h>

#include <initializer_list>
#include <type_traits>
#include <utility>

namespace test_support {

class Value : public flutter::EncodableValue {
 public:
  template <typename T,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Value> &&
                                        std::is_constructible_v<flutter::EncodableValue, T&&>>>
  Value(T&& value) : flutter::EncodableValue(std::forward<T>(value)) {}
};

class Map : public flutter::EncodableMap {
 public:
  Map() = default;
  Map(std::initializer_list<std::pair<Value, Value>> entries) {
    for (const auto& entry : entries) {
      emplace(entry.first, entry.second);
    }
  }
};

class List : public flutter::EncodableList {
 public:
  List() = default;
  List(std::initializer_list<Value> items) : flutter::EncodableList(items.begin(), items.end()) {}
};

}  // namespace test_support

#endif  // TESTS_UNIT_ENCODABLE_LITERALS_H_
