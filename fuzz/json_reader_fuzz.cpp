// The JSON reader under the update manifest: an accepted document is valid
// UTF-8, nests at most kMaxJsonDepth deep, has one reading (no key twice in an
// object), keeps each number exactly as written in JSON's own grammar, and
// reads back to the same value when written out again; a refused one says
// what is wrong and where.
#include <string>
#include <string_view>

#include "promise.h"
#include "update/json_reader.h"

namespace {

// Applies JSON's number grammar to the whole text: an optional minus, then either one "0" or a run
// of digits, then an optional fraction, then an optional exponent. "-0.5e+3" passes. "01" stops
// after the "0" and fails the end check. "1." and "1e" fail because a fraction or an exponent
// needs at least one digit.
bool IsNumberText(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
    }
    return i > start;
  };
  if (i < text.size() && text[i] == '-') {
    ++i;
  }
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) {
      return false;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    if (!digits()) {
      return false;
    }
  }
  return i == text.size();
}

void WriteString(const std::string& text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Checks the value's promises and writes it out as JSON.
void CheckAndWrite(const JsonValue& value, size_t depth, std::string& out) {
  switch (value.kind) {
    case JsonValue::Kind::kNull:
      out += "null";
      break;
    case JsonValue::Kind::kBool:
      out += value.boolean ? "true" : "false";
      break;
    case JsonValue::Kind::kNumber:
      PROMISE(IsNumberText(value.text));
      out += value.text;
      break;
    case JsonValue::Kind::kString:
      PROMISE(DecodeUtf8(value.text, nullptr));
      WriteString(value.text, out);
      break;
    case JsonValue::Kind::kArray:
      // Depth counts containers only: a top-level array is checked as 1 against kMaxJsonDepth, and
      // scalars add nothing.
      PROMISE(depth + 1 <= kMaxJsonDepth);
      out += '[';
      for (size_t i = 0; i < value.items.size(); ++i) {
        out += i == 0 ? "" : ",";
        CheckAndWrite(value.items[i], depth + 1, out);
      }
      out += ']';
      break;
    case JsonValue::Kind::kObject:
      PROMISE(depth + 1 <= kMaxJsonDepth);
      out += '{';
      for (size_t i = 0; i < value.members.size(); ++i) {
        const auto& [key, member] = value.members[i];
        PROMISE(DecodeUtf8(key, nullptr));
        // Compares each key with every earlier one, and Find must return this very member, so the
        // reader's lookup and its member list cannot disagree.
        for (size_t k = 0; k < i; ++k) {
          PROMISE(value.members[k].first != key);
        }
        PROMISE(value.Find(key) == &member);
        out += i == 0 ? "" : ",";
        WriteString(key, out);
        out += ':';
        CheckAndWrite(member, depth + 1, out);
      }
      out += '}';
      break;
  }
}

// Compares every field whatever the kind, including the order of members and items.
bool Same(const JsonValue& a, const JsonValue& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text ||
      a.items.size() != b.items.size() || a.members.size() != b.members.size()) {
    return false;
  }
  for (size_t i = 0; i < a.items.size(); ++i) {
    if (!Same(a.items[i], b.items[i])) {
      return false;
    }
  }
  for (size_t i = 0; i < a.members.size(); ++i) {
    if (a.members[i].first != b.members[i].first ||
        !Same(a.members[i].second, b.members[i].second)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<JsonValue> value = ReadJson(text, &problem);
  if (!value) {
    // A refused document must still report where the reading stopped.
    PROMISE(problem.find(" at byte ") != std::string::npos);
    return 0;
  }
  PROMISE(DecodeUtf8(text, nullptr));
  std::string written;
  CheckAndWrite(*value, 0, written);
  // The written form must read back to the same tree, so the reader and the writer agree on
  // escapes, numbers and nesting.
  const std::optional<JsonValue> again = ReadJson(written, nullptr);
  PROMISE(again.has_value() && Same(*again, *value));
  return 0;
}
