// Typed map lookups and the lenient UTF-8/UTF-16 conversions.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/encodable_lookup.h"
#include "common/utf.h"
#include "encodable_literals.h"

namespace {

// Literal tables: the wrapper's own conversions are explicit.
using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;

const EncodableMap& SampleMap() {
  static const EncodableMap map{
      {EncodableValue("title"), EncodableValue("Kestrane")},
      {EncodableValue("on"), EncodableValue(true)},
      {EncodableValue("off"), EncodableValue(false)},
      {EncodableValue("one"), EncodableValue(int32_t{1})},
      {EncodableValue("big"), EncodableValue(int64_t{1})},
      {EncodableValue("ratio"), EncodableValue(1.5)},
      {EncodableValue("bytes"), EncodableValue(std::vector<uint8_t>{1})},
      {EncodableValue("none"), EncodableValue()},
      {EncodableValue("nested"), EncodableValue(EncodableMap{})},
      {EncodableValue("items"), EncodableValue(EncodableList{EncodableValue(1), "a"})},
      {EncodableValue(int32_t{5}), EncodableValue("five")},
      {EncodableValue(EncodableList{"key"}), EncodableValue("list key")},
  };
  return map;
}

struct LookupCase {
  const char* key;
  std::optional<std::string> string;
  std::optional<bool> boolean;
  std::optional<EncodableList> list;
};

TEST(CommonTextTest, LookupFindsOnlyTheExactAlternativeUnderAStringKey) {
  const LookupCase cases[] = {
      {"title", "Kestrane", std::nullopt, std::nullopt},
      {"on", std::nullopt, true, std::nullopt},
      {"off", std::nullopt, false, std::nullopt},
      {"items", std::nullopt, std::nullopt, EncodableList{EncodableValue(1), "a"}},
      {"one", std::nullopt, std::nullopt, std::nullopt},
      {"big", std::nullopt, std::nullopt, std::nullopt},
      {"ratio", std::nullopt, std::nullopt, std::nullopt},
      {"bytes", std::nullopt, std::nullopt, std::nullopt},
      {"none", std::nullopt, std::nullopt, std::nullopt},
      {"nested", std::nullopt, std::nullopt, std::nullopt},
      {"Title", std::nullopt, std::nullopt, std::nullopt},
      {"missing", std::nullopt, std::nullopt, std::nullopt},
      {"5", std::nullopt, std::nullopt, std::nullopt},
      {"key", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetString(SampleMap(), c.key), c.string);
    EXPECT_EQ(GetBool(SampleMap(), c.key), c.boolean);
    EXPECT_EQ(GetList(SampleMap(), c.key), c.list);
  }
}

TEST(CommonTextTest, FindAlternativeTellsInt32FromInt64) {
  const int32_t* one = FindAlternative<int32_t>(SampleMap(), "one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(*one, 1);
  EXPECT_EQ(FindAlternative<int32_t>(SampleMap(), "big"), nullptr);
}

struct Utf16Case {
  std::string utf8;
  std::wstring utf16;
};

TEST(CommonTextTest, ToUtf16ReplacesMalformedInputAndKeepsNul) {
  const Utf16Case cases[] = {
      {"", L""},
      {"Kestrane VPN", L"Kestrane VPN"},
      {"\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
      {"\xE2\x82\xAC 5", L"\u20ac 5"},
      {"\xF0\x9F\x94\x92", L"\xD83D\xDD12"},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"\xFF", L"\xFFFD"},
      {"a\xC3", L"a\xFFFD"},
      {"\xC3(", L"\xFFFD("},
  };
  for (const Utf16Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(ToUtf16(c.utf8), c.utf16);
  }
}

TEST(CommonTextTest, ToUtf8ReplacesLoneSurrogatesAndKeepsNul) {
  const Utf16Case cases[] = {
      {"", L""},
      {"Kestrane VPN", L"Kestrane VPN"},
      {"\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
      {"\xF0\x9F\x94\x92", L"\xD83D\xDD12"},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"\xEF\xBF\xBD", L"\xD800"},
      {"x\xEF\xBF\xBDy", L"x\xDC00y"},
  };
  for (const Utf16Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8);
  }
}

}  // namespace
