/*
 * Checks the probe's line protocol. Command lines are parsed into a verb and its fields, and
 * malformed lines are refused while the request ID is still reported whenever it can be read. The
 * tests also cover hex encoding and the formatted output lines. Every parse yields both an
 * optional command and an optional ID, so a refused line can still be answered with an error
 * naming its request. The line buffer tests feed text in pieces and drain whole lines. An
 * over-long line must come out cut and flagged, yet keep enough of its head for ReadId.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/apps/probe/probe_line_buffer.h"
#include "standin/apps/probe/probe_protocol.h"

namespace probe {
namespace {

// The largest ID and wparam the parser accepts; one more is refused among the malformed cases.
constexpr uint64_t kMaxU64 = UINT64_MAX;

// Expected fields of one parsed command. Fields a verb does not use must stay zero or empty, and
// the loop checks every field for every case.
struct GoodLine {
  const char* line;
  Verb verb;
  uint64_t id;
  std::string channel;
  Bytes data;
  bool null_text;
  uint32_t message;
  uint64_t wparam;
  int64_t lparam;
};

TEST(ProbeProtocolTest, ParsesWellFormedCommands) {
  // A call with no channel gets app/desktop, while raw names its own channel. A dash means no data
  // bytes, except for setting, where it sets null_text instead. The send cases pin the exact
  // ranges: message up to UINT32_MAX, wparam up to UINT64_MAX, and lparam from INT64_MIN to
  // INT64_MAX.
  const GoodLine cases[] = {
      {"call 1 0a0bff", Verb::kCall, 1, "app/desktop", {0x0a, 0x0b, 0xff}, false, 0, 0, 0},
      {"call 0 -", Verb::kCall, 0, "app/desktop", {}, false, 0, 0, 0},
      {"raw 7 some/chan 00", Verb::kRaw, 7, "some/chan", {0x00}, false, 0, 0, 0},
      {"raw 8 app/desktop -", Verb::kRaw, 8, "app/desktop", {}, false, 0, 0, 0},
      {"post 2 16 0 0", Verb::kPost, 2, "", {}, false, 16, 0, 0},
      {"send 3 32769 18446744073709551615 -9223372036854775808",
       Verb::kSend,
       3,
       "",
       {},
       false,
       32769,
       kMaxU64,
       INT64_MIN},
      {"send 4 4294967295 1 9223372036854775807",
       Verb::kSend,
       4,
       "",
       {},
       false,
       UINT32_MAX,
       1,
       INT64_MAX},
      {"setting 5 496d6d657273697665436f6c6f72536574", Verb::kSetting, 5, "",
       Bytes(std::begin("ImmersiveColorSet"), std::end("ImmersiveColorSet") - 1), false, 0, 0, 0},
      {"setting 6 -", Verb::kSetting, 6, "", {}, true, 0, 0, 0},
      {"state 18446744073709551615", Verb::kState, kMaxU64, "", {}, false, 0, 0, 0},
      {"minmax 9", Verb::kMinMax, 9, "", {}, false, 0, 0, 0},
      {"fonts 10", Verb::kFonts, 10, "", {}, false, 0, 0, 0},
      {"frames 11", Verb::kFrames, 11, "", {}, false, 0, 0, 0},
      {"hwnd 12", Verb::kHwnd, 12, "", {}, false, 0, 0, 0},
      {"ping 13", Verb::kPing, 13, "", {}, false, 0, 0, 0},
      {"release 14", Verb::kRelease, 14, "", {}, false, 0, 0, 0},
      {"end-modal 15", Verb::kEndModal, 15, "", {}, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ParsedLine parsed = ParseLine(c.line);
    ASSERT_TRUE(parsed.command.has_value());
    const Command& command = *parsed.command;
    EXPECT_EQ(command.verb, c.verb);
    EXPECT_EQ(command.id, c.id);
    // The ID is also returned beside the command, so callers can name the request without looking
    // inside it.
    EXPECT_EQ(parsed.id, c.id);
    EXPECT_EQ(command.channel, c.channel);
    EXPECT_EQ(command.data, c.data);
    EXPECT_EQ(command.null_text, c.null_text);
    EXPECT_EQ(command.message, c.message);
    EXPECT_EQ(command.wparam, c.wparam);
    EXPECT_EQ(command.lparam, c.lparam);
  }
}

// id is what the parser still reports for a refused line, or nullopt when no ID can be read.
struct BadLine {
  std::string line;
  std::optional<uint64_t> id;
};

TEST(ProbeProtocolTest, RejectsMalformedLinesNamingTheIdWhenReadable) {
  // The ID must be plain decimal that fits in 64 bits, with no sign, no leading zero and single
  // spaces around it; otherwise it is unreadable. Once it reads, any later fault still reports it.
  // "PING 1" gives 1 because verbs are case-sensitive, and "ping 5 " gives 5 because of the extra
  // empty field. "ping 5\r" gives nothing because "5\r" is no number. Numbers reject "-0", "+1"
  // and "0x" forms. Hex data must be lowercase with an even length, and the channel must be plain
  // ASCII without NUL.
  const BadLine cases[] = {
      {"", std::nullopt},
      {"ping", std::nullopt},
      {"ping x", std::nullopt},
      {"ping -1", std::nullopt},
      {"ping 01", std::nullopt},
      {"ping 18446744073709551616", std::nullopt},
      {" ping 1", std::nullopt},
      {"PING 1", 1},
      {"bogus 4", 4},
      {"ping 5 extra", 5},
      {"ping 5 ", 5},
      {"ping  5", std::nullopt},
      {"ping 5\r", std::nullopt},
      {"call 6", 6},
      {"call 6 abc", 6},
      {"call 6 0G", 6},
      {"call 6 0A", 6},
      {"call 6 00  ", 6},
      {"call 6 00 00", 6},
      {"raw 7 00", 7},
      {"raw 7 chan zz", 7},
      {std::string("raw 7 ch\0n 00", 13), 7},
      {"raw 7 ch\xc3\xa9 00", 7},
      {"post 8 16 0", 8},
      {"post 8 4294967296 0 0", 8},
      {"post 8 16 -1 0", 8},
      {"post 8 16 18446744073709551616 0", 8},
      {"send 8 16 0 9223372036854775808", 8},
      {"send 8 16 0 -9223372036854775809", 8},
      {"send 8 16 0 -0", 8},
      {"send 8 16 0 +1", 8},
      {"send 8 0x10 0 0", 8},
      {"setting 9", 9},
      {"setting 9 4", 9},
      {"setting 9 - -", 9},
      {"state 10 0", 10},
      {"minmax 11 x", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ParsedLine parsed = ParseLine(c.line);
    EXPECT_FALSE(parsed.command.has_value());
    EXPECT_EQ(parsed.id, c.id);
  }
}

TEST(ProbeProtocolTest, ParsesMenuPaths) {
  struct PathCase {
    const char* line;
    std::optional<std::vector<uint32_t>> path;  // empty: the line is refused
  };
  // A path is a list of 32-bit indices joined by dots. A lone 0 is the empty path, while a 0 in
  // any other place, leading zeros, empty parts or other separators refuse the line; for example
  // "12.3.4294967295" gives three indices, but 4294967296 overflows.
  const PathCase cases[] = {
      {"menu 1 0", std::vector<uint32_t>{}},
      {"menu 2 4", std::vector<uint32_t>{4}},
      {"menu 3 4.1", std::vector<uint32_t>{4, 1}},
      {"menu 4 12.3.4294967295", std::vector<uint32_t>{12, 3, 4294967295u}},
      {"menu 5 4294967296", std::nullopt},
      {"menu 6 0.1", std::nullopt},
      {"menu 7 1.0", std::nullopt},
      {"menu 8 00", std::nullopt},
      {"menu 9 01", std::nullopt},
      {"menu 10 .1", std::nullopt},
      {"menu 11 1.", std::nullopt},
      {"menu 12 1..2", std::nullopt},
      {"menu 13 -1", std::nullopt},
      {"menu 14 1,2", std::nullopt},
      {"menu 15 -", std::nullopt},
      {"menu 16", std::nullopt},
      {"menu 17 1 2", std::nullopt},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.line);
    const ParsedLine parsed = ParseLine(c.line);
    // Every case has a readable ID, so even a refused path can be answered by ID.
    ASSERT_TRUE(parsed.id.has_value());
    EXPECT_EQ(parsed.command.has_value(), c.path.has_value());
    if (parsed.command && c.path) {
      EXPECT_EQ(parsed.command->verb, Verb::kMenu);
      EXPECT_EQ(parsed.command->id, *parsed.id);
      EXPECT_EQ(parsed.command->menu_path, *c.path);
    }
  }
}

TEST(ProbeProtocolTest, ParsesModalDurations) {
  // Durations are decimal milliseconds from 0 to 60000 inclusive, under the same no-leading-zero
  // and single-field rules as IDs.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"modal 1 0", 0u},
      {"modal 2 1500", 1500u},
      {"modal 3 60000", 60000u},
      // Longer would only hide a test that forgot to end the loop.
      {"modal 4 60001", std::nullopt},
      {"modal 5 01", std::nullopt},
      {"modal 6 -1", std::nullopt},
      {"modal 7", std::nullopt},
      {"modal 8 1 2", std::nullopt},
  };
  for (const auto& [line, milliseconds] : cases) {
    SCOPED_TRACE(line);
    const ParsedLine parsed = ParseLine(line);
    ASSERT_TRUE(parsed.id.has_value());
    EXPECT_EQ(parsed.command.has_value(), milliseconds.has_value());
    if (parsed.command && milliseconds) {
      EXPECT_EQ(parsed.command->verb, Verb::kModal);
      EXPECT_EQ(parsed.command->milliseconds, *milliseconds);
    }
  }
}

TEST(ProbeProtocolTest, ParsesCrashKinds) {
  // Kinds are matched exactly and case-sensitively against four names, and nothing may follow the
  // name.
  const std::pair<const char*, std::optional<CrashKind>> cases[] = {
      {"crash 1 access-violation", CrashKind::kAccessViolation},
      {"crash 2 stack-overflow", CrashKind::kStackOverflow},
      {"crash 3 abort", CrashKind::kAbort},
      {"crash 4 throw", CrashKind::kThrow},
      {"crash 5 Abort", std::nullopt},
      {"crash 6 terminate", std::nullopt},
      {"crash 7 -", std::nullopt},
      {"crash 8", std::nullopt},
      {"crash 9 abort abort", std::nullopt},
  };
  for (const auto& [line, kind] : cases) {
    SCOPED_TRACE(line);
    const ParsedLine parsed = ParseLine(line);
    ASSERT_TRUE(parsed.id.has_value());
    // ASSERT rather than EXPECT, so that a missing command stops the case before it is
    // dereferenced below.
    ASSERT_EQ(parsed.command.has_value(), kind.has_value());
    if (kind) {
      EXPECT_EQ(parsed.command->verb, Verb::kCrash);
      EXPECT_EQ(parsed.command->crash, *kind);
    }
  }
}

TEST(ProbeProtocolTest, HexEncodesLowercaseAndDashForEmpty) {
  const uint8_t bytes[] = {0x00, 0x7f, 0x80, 0xab, 0xff};
  // Two lowercase digits per byte. No bytes encode as a dash, never as an empty string.
  EXPECT_EQ(EncodeHex(bytes, sizeof(bytes)), "007f80abff");
  EXPECT_EQ(EncodeHex(nullptr, 0), "-");
  EXPECT_EQ(EncodeHex(std::string_view("")), "-");
  EXPECT_EQ(DecodeHex("007f80abff"), Bytes(std::begin(bytes), std::end(bytes)));
  EXPECT_EQ(DecodeHex("-"), Bytes{});
  // DecodeHex accepts only a lone dash or an even run of lowercase digits, so an empty string, an
  // odd length, uppercase, a prefix or a space are all refused.
  for (const char* bad : {"", "0", "--", "-0", "0-", "AB", "0x", " 00"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(DecodeHex(bad).has_value());
  }
}

TEST(ProbeProtocolTest, FormatsHelloAnswersAndState) {
  EXPECT_EQ(FormatHello({}), "hello 0\n");
  // Hello gives the argument count and then each argument in hex, with an empty one written as a
  // dash.
  EXPECT_EQ(FormatHello({"--hidden", "", "\xc3\xa9"}), "hello 3 2d2d68696464656e - c3a9\n");
  const uint8_t reply[] = {0x00, 0x01};
  EXPECT_EQ(FormatReply(3, reply, sizeof(reply)), "reply 3 0001\n");
  EXPECT_EQ(FormatReply(4, nullptr, 0), "reply 4 -\n");
  EXPECT_EQ(FormatEvent(reply, sizeof(reply)), "event 0001\n");
  EXPECT_EQ(FormatOk(5), "ok 5\n");
  // The optional text is appended after the ID, separated by a single space.
  EXPECT_EQ(FormatOk(5, "-3"), "ok 5 -3\n");
  EXPECT_EQ(FormatError(6), "error 6\n");
  // With no ID to name, the error line carries a dash.
  EXPECT_EQ(FormatError(std::nullopt), "error -\n");

  WindowState state;
  state.visible = true;
  state.foreground = true;
  state.left = -8;
  state.top = 10;
  state.right = 900;
  state.bottom = 700;
  state.client_width = 884;
  state.client_height = 651;
  state.dpi = 144;
  state.icon_width = 48;
  state.icon_height = 48;
  state.small_icon_width = 24;
  state.small_icon_height = 24;
  // Unlike the other formatted lines, the state text ends without a newline.
  EXPECT_EQ(FormatState(state),
            "visible=1 iconic=0 foreground=1 rect=-8,10,900,700 client=884,651 dpi=144 "
            "icons=48x48,24x24");
}

// Takes every complete line now buffered. Next returns nothing once only a partial line is left.
std::vector<Line> Drain(LineBuffer& buffer) {
  std::vector<Line> lines;
  while (auto line = buffer.Next()) {
    lines.push_back(*line);
  }
  return lines;
}

TEST(ProbeProtocolTest, LineBufferJoinsPartialReadsAndSplitsSeveralLines) {
  LineBuffer buffer;
  buffer.Append("pi");
  EXPECT_TRUE(Drain(buffer).empty());
  // The empty line between two newlines comes out as an empty text, not skipped.
  buffer.Append("ng 1\n\nping");
  // "state" has no newline yet, so it stays buffered until " 3\n" completes it.
  buffer.Append(" 2\nstate");
  const auto lines = Drain(buffer);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "ping 1");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, "ping 2");
  buffer.Append(" 3\n");
  const auto rest = Drain(buffer);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].text, "state 3");
  EXPECT_FALSE(rest[0].too_long);
}

TEST(ProbeProtocolTest, LineBufferCutsOverLongLinesAndKeepsTheirHeadForTheId) {
  constexpr size_t kMax = 16;
  struct Case {
    std::vector<std::string> chunks;
    std::optional<uint64_t> id;
  };
  // With a limit of 16, the first two cases keep the head "call 42 00112233", whose ID 42 still
  // reads. In the third, the digits run to the cut, so ReadId with truncated set reports no ID.
  // The fourth has no ID at all.
  const Case cases[] = {
      // Exceeds the limit before its end arrives, in pieces.
      {{"call 42 0011223344", "5566778899", "aabb\nping 1\n"}, 42},
      // Arrives whole with its end.
      {{"call 42 00112233445566778899\nping 1\n"}, 42},
      // The ID itself runs past the head.
      {{"call 1234567890123456789012345678901234567890123456789012345678901234567\nping 1\n"},
       std::nullopt},
      {{"xxxxxxxxxxxxxxxxxxxxxxxxxxxx\nping 1\n"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunks.front());
    LineBuffer buffer(kMax);
    std::vector<Line> lines;
    for (const auto& chunk : c.chunks) {
      buffer.Append(chunk);
      for (auto& line : Drain(buffer)) {
        lines.push_back(line);
      }
    }
    // The over-long line comes out as one flagged line, and the following ping is intact, so the
    // buffer picks up again at the next newline.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].too_long);
    EXPECT_EQ(ReadId(lines[0].text, /*truncated=*/true), c.id);
    EXPECT_FALSE(lines[1].too_long);
    EXPECT_EQ(lines[1].text, "ping 1");
  }
}

TEST(ProbeProtocolTest, LineBufferAcceptsALineOfExactlyTheLimit) {
  // The limit counts the text without its newline: "ping 123" is exactly 8 characters and is not
  // flagged.
  LineBuffer buffer(8);
  buffer.Append("ping 123\n");
  const auto lines = Drain(buffer);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].too_long);
  EXPECT_EQ(lines[0].text, "ping 123");
}

}  // namespace
}  // namespace probe
