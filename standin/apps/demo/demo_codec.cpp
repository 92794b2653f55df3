/*
 * Encodes and decodes the binary messages exchanged with the host: one tag byte per value,
 * little-endian numbers, variable-width sizes, and 8-byte alignment before doubles counted from
 * the start of the message. Writer appends to one growing buffer and Take hands it over. Reader
 * walks a borrowed byte vector and stays failed after any short read, so callers check ok or AtEnd
 * once at the end. A method call is a name followed by its arguments; a reply is an envelope byte
 * followed by a value, or by a code, a message and details.
 */
#include "demo_codec.h"

#include <cstring>

namespace demo {

namespace {

// The tag values are the bytes on the wire; the gaps belong to types this codec neither writes nor
// reads.
enum Tag : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kList = 12,
  kMap = 13,
};

// Sizes below 254 take one byte; 254 and 255 announce a two-byte or four-byte little-endian size
// that follows.
constexpr uint8_t kTwoByteSize = 254;
constexpr uint8_t kFourByteSize = 255;
constexpr uint8_t kEnvelopeSuccess = 0;
constexpr uint8_t kEnvelopeError = 1;
constexpr int kMaxDepth = 64;

class Writer {
 public:
  void Byte(uint8_t b) { bytes_.push_back(b); }
  // Writes the low `count` bytes of v, least significant first: 0x0102 with count 2 writes 0x02
  // then 0x01.
  void Little(uint64_t v, int count) {
    for (int i = 0; i < count; ++i) {
      Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
  }
  // Example: 300 is written as 254, 0x2C, 0x01, and 253 as the single byte 253.
  void Size(size_t size) {
    if (size < kTwoByteSize) {
      Byte(static_cast<uint8_t>(size));
    } else if (size <= 0xffff) {
      Byte(kTwoByteSize);
      Little(size, 2);
    } else {
      Byte(kFourByteSize);
      Little(size, 4);
    }
  }
  // Pads with zeros until the whole buffer length is a multiple of alignment, so alignment is
  // counted from the start of the message, not from the value.
  void Align(size_t alignment) {
    while (bytes_.size() % alignment != 0) {
      Byte(0);
    }
  }
  void Value(const demo::Value& value);

  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

void Writer::Value(const demo::Value& value) {
  if (const auto* b = std::get_if<bool>(&value.data)) {
    Byte(*b ? kTrue : kFalse);
  } else if (const auto* i = std::get_if<int32_t>(&value.data)) {
    Byte(kInt32);
    // Negative ints go through uint32_t so their two's-complement bytes are written.
    Little(static_cast<uint32_t>(*i), 4);
  } else if (const auto* l = std::get_if<int64_t>(&value.data)) {
    Byte(kInt64);
    Little(static_cast<uint64_t>(*l), 8);
  } else if (const auto* d = std::get_if<double>(&value.data)) {
    Byte(kFloat64);
    // The padding comes after the tag: if the tag lands at offset 3, four zero bytes follow so the
    // eight value bytes start at offset 8.
    Align(8);
    uint64_t bits = 0;
    std::memcpy(&bits, d, sizeof(bits));
    Little(bits, 8);
  } else if (const auto* s = std::get_if<std::string>(&value.data)) {
    Byte(kString);
    Size(s->size());
    // Strings are raw bytes after their length, with no terminator.
    bytes_.insert(bytes_.end(), s->begin(), s->end());
  } else if (const auto* list = std::get_if<List>(&value.data)) {
    Byte(kList);
    Size(list->size());
    for (const demo::Value& element : *list) {
      Value(element);
    }
  } else if (const auto* map = std::get_if<Map>(&value.data)) {
    Byte(kMap);
    Size(map->size());
    // Map entries are written in their stored order, key before value.
    for (const auto& [key, element] : *map) {
      Value(key);
      Value(element);
    }
  } else {
    // The remaining alternative, null, is the tag byte alone.
    Byte(kNull);
  }
}

// Refuses every read past the end; a failed read leaves the reader failed.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  // True only when every read succeeded and every byte was consumed, so trailing bytes fail
  // decoding.
  bool AtEnd() const { return ok_ && position_ == bytes_.size(); }

  uint8_t Byte() {
    if (!Need(1)) {
      // A failed read yields 0, which looks like a null tag or a zero size; only ok_ tells them
      // apart.
      return 0;
    }
    return bytes_[position_++];
  }
  uint64_t Little(int count) {
    if (!Need(static_cast<size_t>(count))) {
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
      v |= static_cast<uint64_t>(bytes_[position_++]) << (8 * i);
    }
    return v;
  }
  size_t Size() {
    const uint8_t first = Byte();
    // Mirrors Writer::Size. A truncated extended size reads as 0 and leaves the reader failed.
    if (first == kTwoByteSize) {
      return static_cast<size_t>(Little(2));
    }
    if (first == kFourByteSize) {
      return static_cast<size_t>(Little(4));
    }
    return first;
  }
  void Align(size_t alignment) {
    // Uses the same absolute alignment as the writer: at position 9 the padding is 7, and when
    // already aligned the outer modulo makes it 0, not 8.
    const size_t padding = (alignment - position_ % alignment) % alignment;
    if (Need(padding)) {
      position_ += padding;
    }
  }
  std::string String(size_t size) {
    if (!Need(size)) {
      return {};
    }
    // The bytes are copied as they stand, with no check that they form valid text.
    std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), size);
    position_ += size;
    return text;
  }
  // Each element takes at least one byte: a count beyond what is left is a
  // lie, refused before anything is reserved.
  bool Plausible(size_t count) { return Need(count) || count == 0; }

  demo::Value Value(int depth = 0);

 private:
  bool Need(size_t count) {
    // Comparing with the remaining length, rather than adding count to position_, cannot overflow
    // for huge counts taken from the input.
    if (!ok_ || bytes_.size() - position_ < count) {
      ok_ = false;
    }
    return ok_;
  }

  const std::vector<uint8_t>& bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

demo::Value Reader::Value(int depth) {
  // Nesting deeper than kMaxDepth fails the read instead of recursing further.
  if (depth > kMaxDepth) {
    ok_ = false;
    return {};
  }
  switch (Byte()) {
    case kNull:
      return {};
    case kTrue:
      return demo::Value(true);
    case kFalse:
      return demo::Value(false);
    case kInt32:
      // The unsigned read is cast back so that negative values come out again.
      return demo::Value(static_cast<int32_t>(static_cast<uint32_t>(Little(4))));
    case kInt64:
      return demo::Value(static_cast<int64_t>(Little(8)));
    case kFloat64: {
      // Alignment runs before the eight bytes, matching the writer's padding after the tag.
      Align(8);
      const uint64_t bits = Little(8);
      double d = 0;
      std::memcpy(&d, &bits, sizeof(d));
      return demo::Value(d);
    }
    case kString:
      return demo::Value(String(Size()));
    case kList: {
      const size_t count = Size();
      List list;
      // Plausible runs after Size, and a count of 0 gives an empty list even at the end of the
      // input.
      if (!Plausible(count)) {
        return {};
      }
      // The loop stops at the first failure, so a truncated list returns partial contents with the
      // reader failed.
      for (size_t i = 0; i < count && ok_; ++i) {
        list.push_back(Value(depth + 1));
      }
      return demo::Value(std::move(list));
    }
    case kMap: {
      const size_t count = Size();
      Map map;
      if (!Plausible(count)) {
        return {};
      }
      for (size_t i = 0; i < count && ok_; ++i) {
        demo::Value key = Value(depth + 1);
        demo::Value element = Value(depth + 1);
        // Duplicate keys are all kept; the map holds its pairs in wire order.
        map.emplace_back(std::move(key), std::move(element));
      }
      return demo::Value(std::move(map));
    }
    default:
      // Typed lists and the rest: the host never sends them to the demo.
      ok_ = false;
      return {};
  }
}

void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    // Only the quote, the backslash and the newline are escaped; other control bytes pass through.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendDescription(std::string& out, const Value& value) {
  if (const auto* b = std::get_if<bool>(&value.data)) {
    out += *b ? "true" : "false";
  } else if (const auto* i = std::get_if<int32_t>(&value.data)) {
    out += std::to_string(*i);
  } else if (const auto* l = std::get_if<int64_t>(&value.data)) {
    // The L suffix tells int64 from int32 in the log. Doubles use std::to_string, which prints six
    // decimals.
    out += std::to_string(*l) + "L";
  } else if (const auto* d = std::get_if<double>(&value.data)) {
    out += std::to_string(*d);
  } else if (const auto* s = std::get_if<std::string>(&value.data)) {
    AppendQuoted(out, *s);
  } else if (const auto* list = std::get_if<List>(&value.data)) {
    out += '[';
    for (size_t n = 0; n < list->size(); ++n) {
      out += n == 0 ? "" : ", ";
      AppendDescription(out, (*list)[n]);
    }
    out += ']';
  } else if (const auto* map = std::get_if<Map>(&value.data)) {
    out += '{';
    for (size_t n = 0; n < map->size(); ++n) {
      out += n == 0 ? "" : ", ";
      AppendDescription(out, (*map)[n].first);
      out += ": ";
      AppendDescription(out, (*map)[n].second);
    }
    out += '}';
  } else {
    out += "null";
  }
}

}  // namespace

bool operator==(const Value& a, const Value& b) {
  // Compares the variants directly, so an int32 and an int64 holding the same number are unequal.
  return a.data == b.data;
}

std::vector<uint8_t> EncodeMethodCall(const std::string& method, const Value& arguments) {
  Writer writer;
  writer.Value(Value(method));
  writer.Value(arguments);
  return writer.Take();
}

std::optional<MethodCall> DecodeMethodCall(const std::vector<uint8_t>& bytes) {
  Reader reader(bytes);
  Value name = reader.Value();
  Value arguments = reader.Value();
  // Both values are read before any check; a name that is not a string, or trailing bytes, reject
  // the whole message.
  if (!reader.AtEnd() || name.AsString() == nullptr) {
    return std::nullopt;
  }
  return MethodCall{*name.AsString(), std::move(arguments)};
}

Reply DecodeReply(const std::vector<uint8_t>& bytes) {
  Reply reply;
  // An empty reply is reported as not implemented.
  if (bytes.empty()) {
    reply.kind = Reply::Kind::kNotImplemented;
    return reply;
  }
  Reader reader(bytes);
  // Any other envelope byte, like any failed check below, leaves reply.kind at its default.
  const uint8_t envelope = reader.Byte();
  if (envelope == kEnvelopeSuccess) {
    reply.value = reader.Value();
    // The value is stored even when trailing bytes keep the reply from counting as a success.
    if (reader.AtEnd()) {
      reply.kind = Reply::Kind::kSuccess;
    }
  } else if (envelope == kEnvelopeError) {
    const Value code = reader.Value();
    const Value message = reader.Value();
    reader.Value();  // details: the host never sends any
    if (reader.AtEnd() && code.AsString() != nullptr &&
        (message.AsString() != nullptr || message.IsNull())) {
      reply.kind = Reply::Kind::kError;
      reply.code = *code.AsString();
      reply.message = message.AsString() != nullptr ? *message.AsString() : std::string();
    }
  }
  return reply;
}

std::string Describe(const Value& value) {
  std::string out;
  AppendDescription(out, value);
  return out;
}

std::string Describe(const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::kSuccess:
      return "success " + Describe(reply.value);
    case Reply::Kind::kError: {
      std::string out = "error " + reply.code + " ";
      AppendQuoted(out, reply.message);
      return out;
    }
    case Reply::Kind::kNotImplemented:
      return "not-implemented";
    case Reply::Kind::kUndecodable:
      break;
  }
  // Reached for kUndecodable and for any value outside the enum.
  return "undecodable";
}

}  // namespace demo
