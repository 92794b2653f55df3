// The conversions for Windows' wide strings: the lenient UTF-8/UTF-16 ones
// (their rules are in common_utf16_test.cpp), and wide strings as UTF-16.
#include <gtest/gtest.h>

#include <string>

#include "common/utf.h"

namespace {

TEST(CommonTextTest, WideConversionsKeepEveryUnit) {
  const std::string utf8("\xC3\xA9\0\xF0\x9F\x94\x92\xFF", 8);
  const std::wstring wide(L"\u00e9\0\xD83D\xDD12\xFFFD", 5);
  EXPECT_EQ(ToUtf16(utf8), wide);
  EXPECT_EQ(ToUtf8(wide), std::string("\xC3\xA9\0\xF0\x9F\x94\x92\xEF\xBF\xBD", 10));
  EXPECT_EQ(ToUtf8(std::wstring(1, L'\xDC00')), "\xEF\xBF\xBD");

  const std::u16string units{u'a', char16_t{0xD800}, u'\0', u'b'};
  EXPECT_EQ(AsUtf16(AsWide(units)), units);
  EXPECT_EQ(AsWide(units), std::wstring(L"a\xD800\0b", 4));
}

}  // namespace
