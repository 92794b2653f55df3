// The lenient UTF-8/UTF-16 conversions.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/utf.h"

namespace {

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
