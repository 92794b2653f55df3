// The part of the engine's standard method codec that the demo speaks: it
// encodes its method calls and decodes the host's replies and events.
#ifndef STANDIN_APPS_DEMO_DEMO_CODEC_H_
#define STANDIN_APPS_DEMO_DEMO_CODEC_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace demo {

struct Value;
using List = std::vector<Value>;
using Map = std::vector<std::pair<Value, Value>>;

// null, bool, int32, int64, double, UTF-8 string, list, map (in key order as
// written).
struct Value {
  std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, List, Map> data;

  Value() = default;
  Value(bool v) : data(v) {}
  Value(int32_t v) : data(v) {}
  Value(int64_t v) : data(v) {}
  Value(double v) : data(v) {}
  Value(const char* v) : data(std::string(v)) {}
  Value(std::string v) : data(std::move(v)) {}
  Value(List v) : data(std::move(v)) {}
  Value(Map v) : data(std::move(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(data); }
  const std::string* AsString() const { return std::get_if<std::string>(&data); }
  const int32_t* AsInt32() const { return std::get_if<int32_t>(&data); }
};

bool operator==(const Value& a, const Value& b);
inline bool operator!=(const Value& a, const Value& b) {
  return !(a == b);
}

std::vector<uint8_t> EncodeMethodCall(const std::string& method, const Value& arguments);

struct MethodCall {
  std::string method;
  Value arguments;
};
// Nothing when the bytes are not exactly one method call.
std::optional<MethodCall> DecodeMethodCall(const std::vector<uint8_t>& bytes);

// What the host answered to one call.
struct Reply {
  enum class Kind { kSuccess, kError, kNotImplemented, kUndecodable };
  Kind kind = Kind::kUndecodable;
  Value value;  // the success value
  std::string code;
  std::string message;
};
// An empty answer means the method is not implemented.
Reply DecodeReply(const std::vector<uint8_t>& bytes);

// A compact, single-line rendering for the log and the page: null, true, 7,
// "text" (with \" \\ \n escaped), [a, b], {k: v}.
std::string Describe(const Value& value);
std::string Describe(const Reply& reply);

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_DEMO_CODEC_H_
