/*
 * Parses a JSON text into a JsonValue tree by recursive descent over a byte view. One cursor and
 * one first-error message are shared by every step. Document skips blanks, reads one value and
 * requires that only blanks follow it. Value looks at the next byte and hands off to Object,
 * Array, String, Literal or Number, and containers call back into Value with a depth count. Each
 * reader records its reason through Fail and returns false, and every caller stops at once, so the
 * cursor is left where reading stopped and the message reports that byte.
 */
#include "update/json_reader.h"

#include <cstdint>

#include "common/strict_utf8.h"

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The whole text must be one value with only blanks around it. For "[1] x" the value ends at
  // byte 3, blanks move the cursor to byte 4, and the stray "x" fails. The error string, not the
  // result of Value, decides the outcome, so a failure recorded anywhere gives nullopt and the
  // offset where reading stopped.
  std::optional<JsonValue> Document(std::string* problem) {
    JsonValue value;
    SkipBlanks();
    if (Value(value, 0)) {
      SkipBlanks();
      if (at_ != text_.size()) {
        Fail("text after the value");
      }
    }
    if (!error_.empty()) {
      if (problem != nullptr) {
        *problem = error_ + " at byte " + std::to_string(at_);
      }
      return std::nullopt;
    }
    return value;
  }

 private:
  // Keeps only the first reason, so the message names where reading first went wrong. It always
  // returns false, so a reader can end with return Fail(...).
  bool Fail(const char* why) {
    if (error_.empty()) {
      error_ = why;
    }
    return false;
  }

  bool AtEnd() const { return at_ >= text_.size(); }
  // At the end of the text this yields '\0', which matches none of the characters the readers test
  // for, so running out of text fails through their ordinary checks.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++at_;
    }
  }

  // substr clips at the end of the text, so a short tail such as "tru" compares unequal and fails
  // instead of reading past the text.
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) {
      return Fail("not a JSON value");
    }
    at_ += word.size();
    return true;
  }

  // Containers get depth + 1 here, so the outermost object or array is depth 1, and a 17th nested
  // one fails against kMaxJsonDepth of 16. Any byte that starts no other kind falls to Number,
  // which is where an empty text or a stray character is refused.
  bool Value(JsonValue& value, size_t depth) {
    switch (Peek()) {
      case '{':
        return Object(value, depth + 1);
      case '[':
        return Array(value, depth + 1);
      case '"':
        value.kind = JsonValue::Kind::kString;
        return String(value.text);
      case 't':
        value.kind = JsonValue::Kind::kBool;
        // Only true sets the flag; false relies on the field's default, which holds because every
        // caller passes a freshly built JsonValue.
        value.boolean = true;
        return Literal("true");
      case 'f':
        value.kind = JsonValue::Kind::kBool;
        return Literal("false");
      case 'n':
        value.kind = JsonValue::Kind::kNull;
        return Literal("null");
      default:
        value.kind = JsonValue::Kind::kNumber;
        return Number(value.text);
    }
  }

  bool Object(JsonValue& value, size_t depth) {
    if (depth > kMaxJsonDepth) {
      return Fail("nested too deep");
    }
    // The kind is set before the first key is read, because the duplicate check's Find answers
    // only for objects.
    value.kind = JsonValue::Kind::kObject;
    ++at_;
    SkipBlanks();
    if (Peek() == '}') {
      ++at_;
      return true;
    }
    while (true) {
      if (Peek() != '"') {
        return Fail("expected a key");
      }
      std::string key;
      if (!String(key)) {
        return false;
      }
      // Duplicates are found by searching the members already read, so each key has one meaning.
      // The search is linear, so an object of n keys costs about n²/2 comparisons.
      if (value.Find(key) != nullptr) {
        return Fail("a key appears twice");
      }
      SkipBlanks();
      if (Peek() != ':') {
        return Fail("expected ':'");
      }
      ++at_;
      SkipBlanks();
      // The member is added first so its value is parsed in place. On failure the partial member
      // stays, but Document then returns nullopt.
      value.members.emplace_back(std::move(key), JsonValue());
      if (!Value(value.members.back().second, depth)) {
        return false;
      }
      SkipBlanks();
      if (Peek() == '}') {
        ++at_;
        return true;
      }
      if (Peek() != ',') {
        return Fail("expected ',' or '}'");
      }
      ++at_;
      SkipBlanks();
    }
  }

  bool Array(JsonValue& value, size_t depth) {
    if (depth > kMaxJsonDepth) {
      return Fail("nested too deep");
    }
    value.kind = JsonValue::Kind::kArray;
    ++at_;
    SkipBlanks();
    if (Peek() == ']') {
      ++at_;
      return true;
    }
    while (true) {
      // The item is appended, then filled in place, as with object members.
      value.items.emplace_back();
      if (!Value(value.items.back(), depth)) {
        return false;
      }
      SkipBlanks();
      if (Peek() == ']') {
        ++at_;
        return true;
      }
      if (Peek() != ',') {
        return Fail("expected ',' or ']'");
      }
      ++at_;
      SkipBlanks();
    }
  }

  // True only when at least one digit was consumed; the loop stops at the first non-digit,
  // including Peek's '\0' at the end.
  bool Digits() {
    const size_t start = at_;
    while (Peek() >= '0' && Peek() <= '9') {
      ++at_;
    }
    return at_ > start;
  }

  // Follows JSON's number grammar and keeps the text as written without converting it, so "-0.5e3"
  // is stored as those six characters. A leading 0 is taken alone: "012" reads as 0, and the
  // following "12" then fails in the caller. A lone "-" fails because no digit follows.
  bool Number(std::string& text) {
    const size_t start = at_;
    if (Peek() == '-') {
      ++at_;
    }
    if (Peek() == '0') {
      ++at_;
    } else if (!(Peek() >= '1' && Peek() <= '9') || !Digits()) {
      return Fail("not a JSON value");
    }
    if (Peek() == '.') {
      ++at_;
      if (!Digits()) {
        return Fail("a number without digits after '.'");
      }
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') {
        ++at_;
      }
      if (!Digits()) {
        return Fail("a number without digits in its exponent");
      }
    }
    text.assign(text_.substr(start, at_ - start));
    return true;
  }

  // Builds the value most significant digit first: "00e9" gives ((0·16+0)·16+14)·16+9 = 0xe9.
  bool Hex4(uint32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return Fail("a \\u escape without four hex digits");
      }
      unit = unit << 4 | static_cast<uint32_t>(digit);
      ++at_;
    }
    return true;
  }

  // Inputs are at most 0x10FFFF: Hex4 gives at most 0xFFFF, and a surrogate pair at most 0x10FFFF.
  // Each continuation byte carries six bits, so U+00E9 becomes 0xC3 0xA9.
  static void AppendUtf8(std::string& out, uint32_t code_point) {
    if (code_point < 0x80) {
      out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      out += static_cast<char>(0xc0 | code_point >> 6);
      out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
      out += static_cast<char>(0xe0 | code_point >> 12);
      out += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | code_point >> 18);
      out += static_cast<char>(0x80 | (code_point >> 12 & 0x3f));
      out += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (code_point & 0x3f));
    }
  }

  // Called with the cursor just past the backslash. The escape letter is consumed before the
  // switch, so after 'u' the four hex digits start at the cursor.
  bool Escape(std::string& out) {
    const char c = Peek();
    ++at_;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return Fail("an unknown escape");
    }
    uint32_t unit;
    if (!Hex4(unit)) {
      return false;
    }
    if (unit >= 0xdc00 && unit <= 0xdfff) {
      return Fail("a lone surrogate escape");
    }
    if (unit >= 0xd800 && unit <= 0xdbff) {
      uint32_t low;
      if (text_.substr(at_, 2) != "\\u") {
        return Fail("a lone surrogate escape");
      }
      at_ += 2;
      if (!Hex4(low)) {
        return false;
      }
      if (low < 0xdc00 || low > 0xdfff) {
        return Fail("a lone surrogate escape");
      }
      unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
    }
    AppendUtf8(out, unit);
    return true;
  }

  // One UTF-8 sequence starting at `at_`, copied to `out`: the strict
  // reading's, as everywhere in the host.
  bool Utf8Sequence(std::string& out) {
    // A length of 0 is taken as invalid; otherwise that many bytes are copied unchanged, so
    // unescaped text keeps its exact bytes.
    const size_t length = StrictUtf8Length(text_.substr(at_));
    if (length == 0) {
      return Fail("invalid UTF-8");
    }
    out.append(text_.substr(at_, length));
    at_ += length;
    return true;
  }

  bool String(std::string& out) {
    ++at_;  // the opening quote
    while (true) {
      // Tested before the control check, so running out reports an unterminated string rather than
      // Peek's '\0' counting as a control character.
      if (AtEnd()) {
        return Fail("an unterminated string");
      }
      const char c = Peek();
      if (c == '"') {
        ++at_;
        return true;
      }
      // The unsigned cast keeps bytes 0x80 and above out of this test, so only 0x00–0x1F are
      // refused and multibyte sequences reach Utf8Sequence.
      if (static_cast<uint8_t>(c) < 0x20) {
        return Fail("a control character in a string");
      }
      if (c == '\\') {
        ++at_;
        if (!Escape(out)) {
          return false;
        }
      } else if (!Utf8Sequence(out)) {
        return false;
      }
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace

// Linear scan in member order returning the first match; in a tree built by this reader no key
// repeats.
const JsonValue* JsonValue::Find(std::string_view key) const {
  if (kind != Kind::kObject) {
    return nullptr;
  }
  for (const auto& [name, value] : members) {
    if (name == key) {
      return &value;
    }
  }
  return nullptr;
}

std::optional<JsonValue> ReadJson(std::string_view text, std::string* problem) {
  return Reader(text).Document(problem);
}
