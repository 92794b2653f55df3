// The lenient conversions between UTF-8 and UTF-16: each maximal ill-formed
// part of UTF-8 becomes one U+FFFD and the bytes after it are read afresh;
// an unpaired surrogate becomes U+FFFD. Pure: these run natively too.
#include <gtest/gtest.h>

#include <string>

#include "common/utf16.h"

namespace {

// One table layout serves both directions: one test reads utf8 into utf16, the other utf16 into
// utf8.
struct Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(CommonUtf16Test, Utf8ToUtf16ReplacesEachMaximalIllFormedPart) {
  // A lead byte followed by fitting continuation bytes but cut short counts as one part, giving
  // one U+FFFD, and the byte that cut it is then read afresh. A lead that no following byte can
  // continue is a part on its own, so overlong, surrogate and out-of-range forms give one U+FFFD
  // per byte.
  const Case cases[] = {
      {"empty", "", u""},
      {"ASCII", "Kestrane VPN", u"Kestrane VPN"},
      {"two bytes", "\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {"three bytes", "\xE2\x82\xAC 5", u"\u20ac 5"},
      {"four bytes", "\xF0\x9F\x94\x92", u"\U0001F512"},
      {"the last scalar values", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
      {"an embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"a stray byte", "\xFF", u"\uFFFD"},
      {"stray continuation bytes, one each", "\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"cut short at the end", "a\xC3", u"a\uFFFD"},
      {"cut short, the next byte read afresh", "\xC3(", u"\uFFFD("},
      {"a three-byte start cut short", "\xE2\x82(", u"\uFFFD("},
      {"a four-byte start cut short before text",
       "\xF1\x80\x80"
       "AB",
       u"\uFFFDAB"},
      {"a lead alone before text",
       "\xF1"
       "A",
       u"\uFFFDA"},
      {"overlong: the lead is refused, then each byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"the standard's own example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
  };
  // EXPECT does not stop the loop, so every row is checked even after a mismatch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
}

// Every unpaired surrogate, high or low, at any position, becomes the three bytes of U+FFFD. A
// reversed pair is two unpaired surrogates and gives two replacements.
TEST(CommonUtf16Test, Utf16ToUtf8ReplacesUnpairedSurrogates) {
  const Case cases[] = {
      {"empty", "", u""},
      {"every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x92", u"a\u00e9\u20ac\U0001F512"},
      {"an embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"a high surrogate alone", "\xEF\xBF\xBD", std::u16string(1, 0xD800)},
      {"a low surrogate between text", "x\xEF\xBF\xBDy", u"x" + std::u16string(1, 0xDC00) + u"y"},
      {"a high surrogate before text", "\xEF\xBF\xBDx", std::u16string(1, 0xDBFF) + u"x"},
      {"the pair reversed", "\xEF\xBF\xBD\xEF\xBF\xBD",
       std::u16string{char16_t{0xDC00}, char16_t{0xD800}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

}  // namespace
