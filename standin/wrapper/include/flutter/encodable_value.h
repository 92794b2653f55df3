#ifndef STANDIN_WRAPPER_FLUTTER_ENCODABLE_VALUE_H_
#define STANDIN_WRAPPER_FLUTTER_ENCODABLE_VALUE_H_

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace flutter {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

// An application-defined value. The standard codecs cannot encode it.
//
// The held value is shared between copies and never changes, so a custom
// value equals exactly its copies, and distinct custom values have a stable
// order: that is all a map key needs.
class CustomEncodableValue {
 public:
  explicit CustomEncodableValue(std::any value)
      : value_(std::make_shared<const std::any>(std::move(value))) {}

  const std::any& value() const { return *value_; }
  operator const std::any&() const { return *value_; }
  const std::type_info& type() const { return value_->type(); }

  friend bool operator==(const CustomEncodableValue& a, const CustomEncodableValue& b) {
    return a.value_ == b.value_;
  }
  friend bool operator!=(const CustomEncodableValue& a, const CustomEncodableValue& b) {
    return !(a == b);
  }
  friend bool operator<(const CustomEncodableValue& a, const CustomEncodableValue& b) {
    return std::less<const std::any*>()(a.value_.get(), b.value_.get());
  }
  friend bool operator>(const CustomEncodableValue& a, const CustomEncodableValue& b) {
    return b < a;
  }
  friend bool operator<=(const CustomEncodableValue& a, const CustomEncodableValue& b) {
    return !(b < a);
  }
  friend bool operator>=(const CustomEncodableValue& a, const CustomEncodableValue& b) {
    return !(a < b);
  }

 private:
  std::shared_ptr<const std::any> value_;
};

// The alternatives' order is part of the interface: callers name them by
// index.
using EncodableVariant = std::variant<std::monostate,
                                      bool,
                                      int32_t,
                                      int64_t,
                                      double,
                                      std::string,
                                      std::vector<uint8_t>,
                                      std::vector<int32_t>,
                                      std::vector<int64_t>,
                                      std::vector<double>,
                                      EncodableList,
                                      EncodableMap,
                                      CustomEncodableValue,
                                      std::vector<float>>;

// A value carried by a channel. std::get, std::get_if and
// std::holds_alternative work on it directly; comparisons order first by
// alternative, then by content.
class EncodableValue : public EncodableVariant {
 public:
  EncodableValue() = default;

  // Every conversion is explicit: a value never comes into being where a
  // caller did not write one.
  template <typename T,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, EncodableValue> &&
                                        !std::is_same_v<std::decay_t<T>, const char*> &&
                                        !std::is_same_v<std::decay_t<T>, char*> &&
                                        std::is_constructible_v<EncodableVariant, T&&>>>
  constexpr explicit EncodableValue(T&& value) noexcept(
      std::is_nothrow_constructible_v<EncodableVariant, T&&>)
      : EncodableVariant(std::forward<T>(value)) {}

  // Some standard libraries would otherwise turn a string literal into a bool.
  explicit EncodableValue(const char* string) : EncodableVariant(std::string(string)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_ENCODABLE_VALUE_H_
