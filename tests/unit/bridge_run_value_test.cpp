// The Run value's text and program, and the user's switch, from the bytes the
// registry holds; through the real registry in bridge_autostart_test.cpp.
#include "bridge/run_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf16.h"

namespace {

// Each UTF-16 unit becomes two bytes, low byte first, which is the little-endian layout the
// registry holds for text. For example, u'C' (0x0043) becomes 0x43, 0x00.
std::vector<uint8_t> Bytes(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xff));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// Both vectors are taken by value, so calls can nest, as in Plus(Plus(...), ...), and each result
// is a fresh vector.
std::vector<uint8_t> Plus(std::vector<uint8_t> bytes, std::vector<uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// The text stops at the first NUL, so in "a NUL inside" the trailing " --x" is dropped. An odd
// trailing byte is ignored, so a single byte yields empty text.
TEST(RunValueTest, TextEndsAtItsFirstNulOrItsLastWholeUnit) {
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    std::u16string text;
  } cases[] = {
      {"ended by a NUL", Plus(Bytes(u"C:\\T\\t.exe"), {0, 0}), u"C:\\T\\t.exe"},
      {"no NUL", Bytes(u"C:\\T\\t.exe"), u"C:\\T\\t.exe"},
      {"an odd last byte", Plus(Bytes(u"t.exe"), {0x41}), u"t.exe"},
      {"a NUL inside", Plus(Plus(Bytes(u"t.exe"), {0, 0}), Bytes(u" --x")), u"t.exe"},
      {"beyond the basic plane", Bytes(u"\U0001F512 t.exe"), u"\U0001F512 t.exe"},
      {"empty", {}, u""},
      {"one byte", {0x41}, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RegistryText(c.data), c.text);
  }
}

// A quoted first argument is taken without its quotes, even when the closing quote is missing. An
// unquoted one ends at a space or a tab. A leading empty pair of quotes gives an empty program,
// not the path after it.
TEST(RunValueTest, CommandsProgramIsItsFirstArgumentUnquoted) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\"C:\\Program Files\\T\\t.exe\" --autostart", u"C:\\Program Files\\T\\t.exe"},
      {u"C:\\T\\t.exe --autostart", u"C:\\T\\t.exe"},
      {u"C:\\T\\t.exe\t--autostart", u"C:\\T\\t.exe"},
      {u"\"C:\\T\\t.exe", u"C:\\T\\t.exe"},
      {u"\"\" C:\\T\\t.exe", u""},
      {u"", u""},
  };
  for (const auto& [command, program] : cases) {
    SCOPED_TRACE(Utf16ToUtf8(command));
    EXPECT_EQ(ProgramOf(command), program);
  }
}

// The switch is off only for binary data whose first byte is odd, such as 0x03 or 0x01. Empty
// binary data, or text data, reads as approved.
TEST(RunValueTest, OnlyABinarySwitchWithAnOddFirstByteIsOff) {
  const struct {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
    bool approved;
  } cases[] = {
      {"switched off", kRegistryBinary, {0x03, 0, 0, 0}, false},
      {"switched on", kRegistryBinary, {0x02, 0, 0, 0}, true},
      {"off, first byte alone", kRegistryBinary, {0x01}, false},
      {"empty", kRegistryBinary, {}, true},
      {"text holding an odd byte", kRegistryText, {0x03, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StartupApproved(c.type, c.data), c.approved);
  }
}

}  // namespace
