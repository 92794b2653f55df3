/*
 * Checks the Flutter standard message and method codecs as the engine's wrapper implements them.
 * Values are encoded and decoded back, compared against golden byte sequences, and checked for the
 * alignment of typed payloads. Truncated or malformed input must decode to null. Encode, Decode
 * and EncodeCall wrap the codec singletons, while RecordInto turns a decoded response envelope
 * into an Outcome, so tests can compare which callback ran and with what. Static asserts pin down
 * that nothing converts to EncodableValue implicitly.
 */
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "encodable_literals.h"
#include "wire_bytes.h"

namespace {

using flutter::CustomEncodableValue;
// Literal tables: the wrapper's own conversions are explicit.
using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;
using flutter::MethodCall;
using flutter::MethodResultFunctions;
using flutter::StandardMessageCodec;
using flutter::StandardMethodCodec;

Bytes Zeros(size_t count) {
  return Bytes(count, 0);
}

Bytes Encode(const EncodableValue& value) {
  // A refused encode becomes empty bytes. Every golden value has at least a type byte, so a
  // failure never compares equal to one.
  std::unique_ptr<Bytes> encoded = StandardMessageCodec::GetInstance().EncodeMessage(value);
  return encoded ? *encoded : Bytes{};
}

std::unique_ptr<EncodableValue> Decode(const Bytes& bytes) {
  // Null means the bytes are malformed or were not all consumed.
  return StandardMessageCodec::GetInstance().DecodeMessage(bytes.data(), bytes.size());
}

// Wraps null in depth nested one-element lists. Depth 0 gives null itself, 64 is the deepest the
// codec accepts and 65 is refused.
EncodableValue NestedLists(int depth) {
  EncodableValue value;
  for (int i = 0; i < depth; ++i) {
    value = EncodableValue(EncodableList{value});
  }
  return value;
}

Bytes NestedListBytes(int depth) {
  // The byte form of NestedLists: each level is the list type 12 with count 1, ending in null.
  // Depth 2 gives 12,1,12,1,0.
  Bytes bytes;
  for (int i = 0; i < depth; ++i) {
    bytes.insert(bytes.end(), {12, 1});
  }
  bytes.push_back(0);
  return bytes;
}

TEST(CodecTest, EncodableAlternativesKeepTheirIndexAndActAsMapKeys) {
  const EncodableValue from_literal("text");
  // The indexes follow the variant's order: string 5, int32 2, int64 3, float list 13. int32 and
  // int64 of equal value compare unequal.
  EXPECT_EQ(from_literal.index(), 5u);
  EXPECT_EQ(std::get<std::string>(from_literal), "text");
  EXPECT_EQ(EncodableValue(int32_t{1}).index(), 2u);
  EXPECT_EQ(EncodableValue(int64_t{1}).index(), 3u);
  EXPECT_EQ(EncodableValue(std::vector<float>{}).index(), 13u);
  EXPECT_TRUE(EncodableValue().IsNull());

  EncodableMap map{{EncodableValue("b"), EncodableValue(2)},
                   {EncodableValue(1), EncodableValue(true)}};
  // Assigning through an existing key replaces its value without adding an entry.
  map[EncodableValue("b")] = EncodableValue(3);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map[EncodableValue("b")], EncodableValue(3));
  EXPECT_NE(EncodableValue(int32_t{1}), EncodableValue(int64_t{1}));
  EXPECT_NE(std::get_if<bool>(&map[EncodableValue(1)]), nullptr);

  const CustomEncodableValue custom(std::string("opaque"));
  const CustomEncodableValue copy = custom;
  const CustomEncodableValue other(std::string("opaque"));
  // A CustomEncodableValue equals its copy but not a separately made one with equal content. The
  // two still order strictly one way or the other, so they can serve as map keys.
  EXPECT_EQ(EncodableValue(custom), EncodableValue(copy));
  EXPECT_NE(EncodableValue(custom), EncodableValue(other));
  EXPECT_TRUE(EncodableValue(custom) < EncodableValue(other) ||
              EncodableValue(other) < EncodableValue(custom));
  EXPECT_EQ(std::any_cast<std::string>(copy.value()), "opaque");
}

TEST(CodecTest, RoundTripsEveryAlternative) {
  const std::vector<EncodableValue> values = {
      EncodableValue(),
      EncodableValue(true),
      EncodableValue(false),
      EncodableValue(std::numeric_limits<int32_t>::min()),
      EncodableValue(std::numeric_limits<int32_t>::max()),
      EncodableValue(std::numeric_limits<int64_t>::min()),
      EncodableValue(std::numeric_limits<int64_t>::max()),
      EncodableValue(-0.0),
      EncodableValue(std::numeric_limits<double>::infinity()),
      EncodableValue(3.141592653589793),
      EncodableValue(""),
      EncodableValue("h\xC3\xA9llo"),
      EncodableValue(std::string(253, 'a')),
      EncodableValue(std::string(254, 'b')),
      EncodableValue(std::string(65535, 'c')),
      EncodableValue(std::string(65536, 'd')),
      EncodableValue(std::vector<uint8_t>{}),
      EncodableValue(std::vector<uint8_t>{0, 255}),
      EncodableValue(std::vector<uint8_t>(65536, 7)),
      EncodableValue(std::vector<int32_t>{}),
      EncodableValue(std::vector<int32_t>{-1, 0, 1 << 30}),
      EncodableValue(std::vector<int32_t>(254, -5)),
      EncodableValue(std::vector<int64_t>{}),
      EncodableValue(std::vector<int64_t>{std::numeric_limits<int64_t>::min(), 1}),
      EncodableValue(std::vector<double>{}),
      EncodableValue(std::vector<double>{0.5, -1e300}),
      EncodableValue(std::vector<float>{}),
      EncodableValue(std::vector<float>{1.5f, -0.25f, 3.0f}),
      EncodableValue(EncodableList{}),
      EncodableValue(flutter::EncodableList(253, EncodableValue(1))),
      EncodableValue(flutter::EncodableList(254, EncodableValue(true))),
      EncodableValue(EncodableMap{}),
      EncodableValue(
          EncodableMap{{EncodableValue("items"),
                        EncodableValue(EncodableList{EncodableValue(EncodableMap{
                            {EncodableValue("id"), EncodableValue(int64_t{1} << 40)},
                            {EncodableValue(7), EncodableValue(std::vector<double>{2.5})}})})},
                       {EncodableValue(false), EncodableValue()}}),
      NestedLists(64),
  };
  // The strings and lists sit on either side of the points where the size prefix grows, 253/254
  // and 65535/65536.
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE("value #" + std::to_string(i));
    const Bytes encoded = Encode(values[i]);
    ASSERT_FALSE(encoded.empty());
    std::unique_ptr<EncodableValue> decoded = Decode(encoded);
    ASSERT_NE(decoded, nullptr);
    // The index is compared too, so an int32 cannot come back as an int64 with the same value.
    EXPECT_EQ(decoded->index(), values[i].index());
    EXPECT_EQ(*decoded, values[i]);
  }
}

struct GoldenCase {
  const char* name;
  EncodableValue value;
  Bytes bytes;
};

TEST(CodecTest, EncodesAndDecodesGoldenBytes) {
  // Numbers are little-endian. A size below 254 takes one byte; 254 announces a two-byte size and
  // 255 a four-byte one, so 65536 is written 255 then 0,0,1,0. 8-byte payloads pad to a multiple
  // of 8 from the message start, so a lone double has 7 zeros after its type byte.
  const GoldenCase cases[] = {
      {"null", EncodableValue(), {0}},
      {"true", EncodableValue(true), {1}},
      {"false", EncodableValue(false), {2}},
      {"int32", EncodableValue(-2), {3, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"int64", EncodableValue(int64_t{0x0102030405060708}), {4, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"double", EncodableValue(1.0), Concat({{6}, Zeros(7), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}})},
      {"string", EncodableValue("hi"), {7, 2, 'h', 'i'}},
      {"string 253", EncodableValue(std::string(253, 'a')),
       Concat({{7, 253}, Ascii(std::string(253, 'a'))})},
      {"string 254", EncodableValue(std::string(254, 'a')),
       Concat({{7, 254, 254, 0}, Ascii(std::string(254, 'a'))})},
      {"string 65535", EncodableValue(std::string(65535, 'a')),
       Concat({{7, 254, 0xFF, 0xFF}, Ascii(std::string(65535, 'a'))})},
      {"string 65536", EncodableValue(std::string(65536, 'a')),
       Concat({{7, 255, 0, 0, 1, 0}, Ascii(std::string(65536, 'a'))})},
      {"uint8 list", EncodableValue(std::vector<uint8_t>{1, 2}), {8, 2, 1, 2}},
      {"int32 list", EncodableValue(std::vector<int32_t>{1}), {9, 1, 0, 0, 1, 0, 0, 0}},
      {"int64 list", EncodableValue(std::vector<int64_t>{-1}),
       Concat({{10, 1}, Zeros(6), Bytes(8, 0xFF)})},
      {"float64 list", EncodableValue(std::vector<double>{0.5}),
       Concat({{11, 1}, Zeros(6), {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}})},
      {"float32 list", EncodableValue(std::vector<float>{1.0f}), {14, 1, 0, 0, 0, 0, 0x80, 0x3F}},
      {"list",
       EncodableValue(EncodableList{EncodableValue(1), EncodableValue("a")}),
       {12, 2, 3, 1, 0, 0, 0, 7, 1, 'a'}},
      {"double inside list",
       EncodableValue(EncodableList{EncodableValue(true), EncodableValue(2.0)}),
       Concat({{12, 2, 1, 6}, Zeros(4), {0, 0, 0, 0, 0, 0, 0, 0x40}})},
      {"map",
       EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue()}}),
       {13, 1, 7, 1, 'a', 0}},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.value), c.bytes);
    std::unique_ptr<EncodableValue> decoded = Decode(c.bytes);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(*decoded, c.value);
  }
}

TEST(CodecTest, ReadsLargeIntegerTextAsStringAndKeepsTheLastRepeatedKey) {
  // Type 5 decodes as a string. A map that repeats key k keeps the later value, false.
  std::unique_ptr<EncodableValue> decoded = Decode({5, 2, '1', '2'});
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(*decoded, EncodableValue("12"));

  decoded = Decode({13, 2, 7, 1, 'k', 1, 7, 1, 'k', 2});
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(*decoded, EncodableValue(EncodableMap{{EncodableValue("k"), EncodableValue(false)}}));
}

size_t AlignUp(size_t offset, size_t alignment) {
  // Rounds up to a multiple of alignment: AlignUp(13, 8) is 16, and AlignUp(16, 8) stays 16.
  return (offset + alignment - 1) / alignment * alignment;
}

// The aligned value follows a string of `prefix` bytes inside a list, so its
// type byte lands at every offset modulo 8.
TEST(CodecTest, AlignsPayloadsFromTheStartOfTheMessage) {
  struct AlignedCase {
    const char* name;
    EncodableValue value;
    size_t header_size;  // type byte, plus the count for lists
    size_t alignment;
    Bytes payload;
  };
  const AlignedCase cases[] = {
      {"double", EncodableValue(1.0), 1, 8, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"int32 list", EncodableValue(std::vector<int32_t>{2}), 2, 4, {2, 0, 0, 0}},
      {"int64 list", EncodableValue(std::vector<int64_t>{3}), 2, 8, {3, 0, 0, 0, 0, 0, 0, 0}},
      {"float64 list",
       EncodableValue(std::vector<double>{1.0}),
       2,
       8,
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"float32 list", EncodableValue(std::vector<float>{1.0f}), 2, 4, {0, 0, 0x80, 0x3F}},
  };
  for (const AlignedCase& c : cases) {
    for (size_t prefix = 0; prefix < 8; ++prefix) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(prefix) + " bytes");
      const EncodableValue list(EncodableList{EncodableValue(std::string(prefix, 'x')), c.value});
      const Bytes encoded = Encode(list);
      // The list type and count take 2 bytes and the string's type and length take 2, then come
      // the prefix bytes. For a double with prefix 0, the value starts at 4 and its payload at 8
      // after three zeros; with prefix 3 it starts at 7, and the payload follows at 8 with no
      // padding.
      const size_t value_start = 2 + 2 + prefix;
      const size_t payload_start = AlignUp(value_start + c.header_size, c.alignment);
      ASSERT_EQ(encoded.size(), payload_start + c.payload.size());
      // The bytes between the header and the aligned payload must all be zeros.
      EXPECT_EQ(
          Bytes(encoded.begin() + value_start + c.header_size, encoded.begin() + payload_start),
          Zeros(payload_start - value_start - c.header_size));
      EXPECT_EQ(Bytes(encoded.begin() + payload_start, encoded.end()), c.payload);
      std::unique_ptr<EncodableValue> decoded = Decode(encoded);
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(*decoded, list);
    }
  }
}

TEST(CodecTest, RefusesCustomValuesAndTooDeepNesting) {
  const CustomEncodableValue custom(42);
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  // A custom value has no standard encoding, and one nested anywhere in the tree makes the whole
  // encode fail.
  EXPECT_EQ(codec.EncodeMessage(EncodableValue(custom)), nullptr);
  EXPECT_EQ(codec.EncodeMessage(EncodableValue(EncodableMap{
                {EncodableValue("k"), EncodableValue(EncodableList{EncodableValue(custom)})}})),
            nullptr);
  EXPECT_EQ(codec.EncodeMessage(NestedLists(65)), nullptr);
  EXPECT_NE(codec.EncodeMessage(NestedLists(64)), nullptr);
}

TEST(CodecTest, EveryProperPrefixOfAValueFailsToDecode) {
  // The map mixes every size prefix and every padded type, so the truncation loop also cuts inside
  // padding and inside length fields.
  const Bytes complete = Encode(EncodableValue(EncodableMap{
      {EncodableValue("s"), EncodableValue(std::string(300, 's'))},
      {EncodableValue(1.5), EncodableValue(std::vector<int64_t>{1, 2})},
      {EncodableValue(int64_t{9}), EncodableValue(std::vector<float>{0.5f})},
      {EncodableValue(true), EncodableValue(EncodableList{EncodableValue(), EncodableValue(2)})},
      {EncodableValue(std::vector<uint8_t>{1}), EncodableValue(std::vector<int32_t>{3})},
      {EncodableValue(false), EncodableValue(std::vector<double>{4.0})},
  }));
  ASSERT_NE(Decode(complete), nullptr);
  for (size_t size = 0; size < complete.size(); ++size) {
    const Bytes prefix(complete.begin(), complete.begin() + size);
    EXPECT_EQ(Decode(prefix), nullptr) << "prefix of " << size << " bytes";
  }
}

TEST(CodecTest, RejectsMalformedValues) {
  struct MalformedCase {
    const char* name;
    Bytes bytes;
  };
  // "trailing byte" is a complete null followed by one extra byte: leftover input is refused, not
  // ignored.
  const MalformedCase cases[] = {
      {"empty", {}},
      {"unknown type", {15}},
      {"type 255", {255}},
      {"trailing byte", {0, 0}},
      {"truncated 16-bit size", {7, 254, 1}},
      {"truncated 32-bit size", {7, 255, 1, 0}},
      {"string longer than the message", {7, 255, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
      {"byte list longer than the message", {8, 254, 0xFF, 0xFF, 1, 2, 3}},
      {"int32 list count beyond the message", {9, 255, 0, 0, 0, 0x40, 0, 0, 1, 0, 0, 0}},
      {"int64 list holding half its elements", Concat({{10, 2}, Zeros(6), Zeros(8)})},
      {"float64 list count beyond the message",
       Concat({{11, 255, 0xFF, 0xFF, 0xFF, 0xFF}, Zeros(10)})},
      {"float32 list missing its padding", {14, 1, 0}},
      {"list count beyond the message", {12, 255, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}},
      {"map count beyond the message", {13, 254, 0xFF, 0xFF, 0, 0, 0}},
      {"map missing a value", {13, 1, 0}},
      {"list nested 65 deep", NestedListBytes(65)},
  };
  for (const MalformedCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes), nullptr) << c.name;
  }
  // Sixty-four levels of nesting still decode, so the limit falls exactly between 64 and 65.
  EXPECT_NE(Decode(NestedListBytes(64)), nullptr);
}

Bytes EncodeCall(const std::string& name, std::unique_ptr<EncodableValue> arguments) {
  // A refused encode becomes empty bytes, which the custom-value case below checks for.
  std::unique_ptr<Bytes> encoded = StandardMethodCodec::GetInstance().EncodeMethodCall(
      MethodCall<EncodableValue>(name, std::move(arguments)));
  return encoded ? *encoded : Bytes{};
}

TEST(CodecTest, EncodesMethodCallsAndEnvelopesAsGoldenBytes) {
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  const EncodableValue five(5);
  const EncodableValue one(1);
  struct EnvelopeCase {
    const char* name;
    std::unique_ptr<Bytes> encoded;
    Bytes bytes;
  };
  // A success envelope is 0 followed by the value. An error envelope is 1, the code, the message
  // and then the details, null where none are given.
  EnvelopeCase cases[] = {
      {"success with a value", codec.EncodeSuccessEnvelope(&five), {0, 3, 5, 0, 0, 0}},
      {"success without a value", codec.EncodeSuccessEnvelope(), {0, 0}},
      {"error without details", codec.EncodeErrorEnvelope("bad_args", "setTray expects a map"),
       Concat({{1, 7, 8}, Ascii("bad_args"), {7, 21}, Ascii("setTray expects a map"), {0}})},
      // An empty message travels as null, not as an empty string.
      {"error with an empty message and details",
       codec.EncodeErrorEnvelope("e", "", &one),
       {1, 7, 1, 'e', 0, 3, 1, 0, 0, 0}},
      {"error with only a code", codec.EncodeErrorEnvelope("e"), {1, 7, 1, 'e', 0, 0}},
  };
  for (const EnvelopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.encoded, nullptr);
    EXPECT_EQ(*c.encoded, c.bytes);
  }

  // A call is its name as a string, then the arguments, or null when there are none. Padding
  // counts from the message start: for "ab" the double's type byte sits at offset 4, so 3 zeros
  // follow it.
  EXPECT_EQ(EncodeCall("ping", std::make_unique<EncodableValue>(7)),
            Concat({{7, 4}, Ascii("ping"), {3, 7, 0, 0, 0}}));
  EXPECT_EQ(EncodeCall("ping", nullptr), Concat({{7, 4}, Ascii("ping"), {0}}));
  EXPECT_EQ(EncodeCall("ab", std::make_unique<EncodableValue>(1.0)),
            Concat({{7, 2, 'a', 'b', 6}, Zeros(3), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}));

  const CustomEncodableValue custom(1);
  const EncodableValue custom_value(custom);
  // A custom value makes every encoder refuse, whether it is a result, error details or call
  // arguments.
  EXPECT_EQ(codec.EncodeSuccessEnvelope(&custom_value), nullptr);
  EXPECT_EQ(codec.EncodeErrorEnvelope("e", "m", &custom_value), nullptr);
  EXPECT_EQ(EncodeCall("x", std::make_unique<EncodableValue>(custom)), Bytes{});
}

// As in the engine's wrapper, no value comes into being where none was
// written: every conversion to EncodableValue is explicit.
static_assert(!std::is_convertible_v<const char*, EncodableValue>);
static_assert(!std::is_convertible_v<std::string, EncodableValue>);
static_assert(!std::is_convertible_v<bool, EncodableValue>);
static_assert(!std::is_convertible_v<int32_t, EncodableValue>);
static_assert(!std::is_convertible_v<double, EncodableValue>);
static_assert(!std::is_convertible_v<flutter::EncodableList, EncodableValue>);
static_assert(!std::is_convertible_v<flutter::EncodableMap, EncodableValue>);

TEST(CodecTest, AStringLiteralBecomesAString) {
  // The string literal must pick std::string, not bool, which a pointer could otherwise convert
  // to.
  EXPECT_EQ(std::get<std::string>(EncodableValue("on")), "on");
  EXPECT_EQ(std::get<std::string>(EncodableValue(std::string("on"))), "on");
  EXPECT_TRUE(std::get<bool>(EncodableValue(true)));
}

TEST(CodecTest, DecodesMethodCalls) {
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  const EncodableMap arguments{{EncodableValue("tooltip"), EncodableValue("Kestrane")}};
  const Bytes with_arguments = EncodeCall("setTray", std::make_unique<EncodableValue>(arguments));

  std::unique_ptr<MethodCall<EncodableValue>> call = codec.DecodeMethodCall(with_arguments);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->method_name(), "setTray");
  ASSERT_NE(call->arguments(), nullptr);
  EXPECT_EQ(*call->arguments(), EncodableValue(arguments));

  call = codec.DecodeMethodCall(Concat({{7, 4}, Ascii("quit"), {0}}));
  ASSERT_NE(call, nullptr);
  ASSERT_NE(call->arguments(), nullptr);
  EXPECT_TRUE(call->arguments()->IsNull());

  // A call that ends right after its name has null arguments, as one that
  // carries null does: handlers never see them missing.
  const size_t name_end = 2 + std::string("setTray").size();
  // Only the truncation ending right after the name decodes: 2 header bytes plus 7 name bytes, 9
  // in all. Every other length fails.
  for (size_t size = 0; size < with_arguments.size(); ++size) {
    SCOPED_TRACE("prefix of " + std::to_string(size) + " bytes");
    call = codec.DecodeMethodCall(with_arguments.data(), size);
    if (size == name_end) {
      ASSERT_NE(call, nullptr);
      EXPECT_EQ(call->method_name(), "setTray");
      ASSERT_NE(call->arguments(), nullptr);
      EXPECT_TRUE(call->arguments()->IsNull());
    } else {
      EXPECT_EQ(call, nullptr);
    }
  }

  // Refused calls include a name that is not a string, a null name, extra bytes after the
  // arguments, an unknown argument type and arguments nested 65 deep.
  const Bytes malformed[] = {
      {},
      {3, 1, 0, 0, 0},
      {0, 0},
      Concat({{7, 1, 'a', 0}, {0}}),
      Concat({{7, 1, 'a'}, {99}}),
      Concat({{7, 1, 'a'}, NestedListBytes(65)}),
  };
  for (const Bytes& bytes : malformed) {
    EXPECT_EQ(codec.DecodeMethodCall(bytes), nullptr) << ::testing::PrintToString(bytes);
  }
}

struct Outcome {
  // kind stays "none" until a callback runs, which lets a test prove that none ran.
  std::string kind = "none";
  std::string code;
  std::string message;
  std::optional<EncodableValue> value;

  bool operator==(const Outcome& other) const {
    return kind == other.kind && code == other.code && message == other.message &&
           value == other.value;
  }
};

// gtest uses this printer to show an Outcome in failure messages.
void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << outcome.kind << " " << outcome.code << " '" << outcome.message << "' "
       << (outcome.value ? "with value" : "without value");
}

std::unique_ptr<MethodResultFunctions<>> RecordInto(Outcome* outcome) {
  // The callbacks capture the raw pointer, so outcome must outlive the returned result.
  return std::make_unique<MethodResultFunctions<>>(
      [outcome](const EncodableValue* result) {
        outcome->kind = "success";
        if (result) {
          outcome->value = *result;
        }
      },
      [outcome](const std::string& code, const std::string& message,
                const EncodableValue* details) {
        outcome->kind = "error";
        outcome->code = code;
        outcome->message = message;
        if (details) {
          outcome->value = *details;
        }
      },
      [outcome] { outcome->kind = "not implemented"; });
}

TEST(CodecTest, HandsDecodedEnvelopesToTheResult) {
  struct ResponseCase {
    const char* name;
    Bytes bytes;
    Outcome expected;
  };
  // An empty response counts as not implemented. A null error message arrives as an empty string.
  // Success with null hands over a null value, while null error details leave value unset.
  const ResponseCase cases[] = {
      {"empty", {}, {"not implemented", "", "", std::nullopt}},
      {"success with null", {0, 0}, {"success", "", "", EncodableValue()}},
      {"success with a value", {0, 3, 5, 0, 0, 0}, {"success", "", "", EncodableValue(5)}},
      {"error with a null message", {1, 7, 1, 'e', 0, 0}, {"error", "e", "", std::nullopt}},
      {"error with details",
       {1, 7, 1, 'e', 7, 1, 'm', 3, 1, 0, 0, 0},
       {"error", "e", "m", EncodableValue(1)}},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome;
    std::unique_ptr<MethodResultFunctions<>> result = RecordInto(&outcome);
    EXPECT_TRUE(StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(
        c.bytes.data(), c.bytes.size(), result.get()));
    EXPECT_EQ(outcome, c.expected);
  }
}

TEST(CodecTest, RejectsMalformedEnvelopesWithoutAnswering) {
  struct MalformedCase {
    const char* name;
    Bytes bytes;
  };
  const MalformedCase cases[] = {
      {"unknown kind", {2, 0}},
      {"success without a value", {0}},
      {"success with trailing bytes", {0, 0, 0}},
      {"error code not a string", {1, 3, 1, 0, 0, 0, 0, 0}},
      {"error message not a string", {1, 7, 1, 'e', 1, 0}},
      {"error without details", {1, 7, 1, 'e', 7, 0}},
      {"error with trailing bytes", {1, 7, 1, 'e', 0, 0, 0}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome;
    std::unique_ptr<MethodResultFunctions<>> result = RecordInto(&outcome);
    // On a malformed envelope the call returns false and no callback runs, so kind stays "none".
    EXPECT_FALSE(StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(
        c.bytes.data(), c.bytes.size(), result.get()));
    EXPECT_EQ(outcome.kind, "none");
  }
}

}  // namespace
