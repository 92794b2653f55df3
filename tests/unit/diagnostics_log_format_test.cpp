// The log line: its time and level, its fields, the key of the repeat limit, and the escaping
// that keeps any text on its own line and the file valid UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/log_format.h"

namespace {

LogTime Utc(uint16_t year,
            uint16_t month,
            uint16_t day,
            uint16_t hour,
            uint16_t minute,
            uint16_t second,
            uint16_t ms) {
  return {year, month, day, hour, minute, second, ms};
}

// Each line is the UTC time with milliseconds and a Z, one space, the level word, one space, the
// text, then "\r\n". Every part is zero-padded: year 999 becomes "0999", 9 seconds "09" and 7 ms
// "007". kWarning prints as WARN, and an empty text still keeps the space after the level.
TEST(DiagnosticsLogFormatTest, WritesTimeLevelAndTextOnOneLine) {
  EXPECT_EQ(FormatLogLine(Utc(2026, 1, 5, 14, 30, 12, 345), LogLevel::kInfo, "start x=1"),
            "2026-01-05T14:30:12.345Z INFO start x=1\r\n");
  EXPECT_EQ(FormatLogLine(Utc(999, 12, 31, 0, 0, 9, 7), LogLevel::kWarning, "a"),
            "0999-12-31T00:00:09.007Z WARN a\r\n");
  EXPECT_EQ(FormatLogLine(Utc(2026, 10, 1, 23, 59, 59, 999), LogLevel::kError, ""),
            "2026-10-01T23:59:59.999Z ERROR \r\n");
}

// Fields follow the event as " key=value" in the order given, and no fields leaves the bare event.
// Booleans print as yes/no, and signed and unsigned integers print in decimal, so -5 stays "-5".
TEST(DiagnosticsLogFormatTest, FormatsFieldsAfterTheEvent) {
  const int negative = -5;
  const uint32_t error = 5;
  const size_t size = 1048577;
  EXPECT_EQ(FormatLogEvent("start", {}), "start");
  EXPECT_EQ(FormatLogEvent("start", {{"hidden", true},
                                     {"visible", false},
                                     {"arguments", size},
                                     {"delta", negative},
                                     {"error", error},
                                     {"instance", "first"}}),
            "start hidden=yes visible=no arguments=1048577 delta=-5 error=5 instance=first");
  // Hex32 pads to eight uppercase hex digits, so 0x5 becomes 0x00000005. Address pads to sixteen.
  EXPECT_EQ(
      FormatLogEvent("crash", {LogField::Hex32("code", 0xC0000005), LogField::Hex32("hresult", 0x5),
                               LogField::Address("address", 0x7ff612345678)}),
      "crash code=0xC0000005 hresult=0x00000005 address=0x00007FF612345678");
}

// The key keeps the event and the text fields and drops the numeric ones. So bytes=3 and
// bytes=900000 share the key "hand-over-refused reason=malformed", while a different reason gives
// a different key.
TEST(DiagnosticsLogFormatTest, RepeatKeyKeepsTheWordsAndDropsTheNumbers) {
  const size_t small = 3;
  const size_t large = 900000;
  const std::string refused_small =
      LogRepeatKey("hand-over-refused", {{"bytes", small}, {"reason", "malformed"}});
  EXPECT_EQ(refused_small, "hand-over-refused reason=malformed");
  EXPECT_EQ(LogRepeatKey("hand-over-refused", {{"bytes", large}, {"reason", "malformed"}}),
            refused_small);
  EXPECT_NE(LogRepeatKey("hand-over-refused", {{"bytes", small}, {"reason", "queue-full"}}),
            refused_small);
  // A Hex32 field counts as a number here too, so the hresult is left out of the key.
  EXPECT_EQ(LogRepeatKey("call-failed",
                         {{"call", "Shell_NotifyIconW"}, LogField::Hex32("hresult", 0x80004005)}),
            "call-failed call=Shell_NotifyIconW");
}

TEST(DiagnosticsLogFormatTest, EscapesWhatCouldForgeOrGarbleALine) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  // Each pair is raw text and its expected escape. A CR or LF becomes "\r" or "\n", so a forged
  // timestamp stays inside the first line. A backslash is doubled, so an escape already in the
  // text cannot pass for one the escaper made. Other control bytes become "\x" and two uppercase
  // hex digits.
  const Case cases[] = {
      {"plain text, = and \"quotes\"", "plain text, = and \"quotes\""},
      {"a\r\n2026-01-01T00:00:00.000Z ERROR forged",
       "a\\r\\n2026-01-01T00:00:00.000Z ERROR forged"},
      {"tab\there", "tab\\there"},
      {"back\\slash\\n", "back\\\\slash\\\\n"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x01\x1b[31m\x1f\x7f", "\\x01\\x1B[31m\\x1F\\x7F"},
      // Well-formed UTF-8 stays as it is, up to four bytes.
      {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      // C1 controls: U+0085 is a line break to some readers.
      {"\xc2\x85|\xc2\x80|\xc2\x9f|\xc2\xa0", "\\u0085|\\u0080|\\u009F|\xc2\xa0"},
      // The line and paragraph separators, beside their neighbour U+2027.
      {"\xe2\x80\xa8|\xe2\x80\xa9|\xe2\x80\xa7", "\\u2028|\\u2029|\xe2\x80\xa7"},
      // What is not UTF-8 is escaped byte by byte.
      {"\xff\xfe", "\\xFF\\xFE"},
      {"\xc3", "\\xC3"},
      {"\xc3(", "\\xC3("},
      {"\xc0\xaf", "\\xC0\\xAF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"\xe2\x82", "\\xE2\\x82"},
      {"\x80\n", "\\x80\\n"},
  };
  for (const Case& c : cases) {
    // The trace names the expected form, so a failing case shows which row broke.
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(EscapeLogText(c.text), c.escaped);
  }
}

// Every byte value 0 to 255 goes into one line's text, so whatever the escaper misses would show
// up here as a break.
TEST(DiagnosticsLogFormatTest, NoByteValueCanEndALine) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) {
    every_byte += static_cast<char>(byte);
  }
  const std::string line = FormatLogLine(Utc(2026, 1, 1, 0, 0, 0, 0), LogLevel::kInfo, every_byte);
  // The first CR or LF in the line must be the closing "\r\n", which sits at size() - 2.
  EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2);
}

}  // namespace
