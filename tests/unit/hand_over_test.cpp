// The hand-over payload: what the encoder writes, what the decoder refuses,
// and a seeded run of mutations of a good payload at the end of a readable
// page, so that any read past the end faults.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/hand_over.h"
#include "common/strict_utf8.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the value little-endian, lowest byte first, always four bytes: 0x01020304 becomes 04 03
// 02 01.
void PutUint32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// A text field is its byte length as a four-byte little-endian word followed by the bytes, with no
// terminator: "a b" becomes 03 00 00 00 61 20 62.
void PutText(Bytes& out, const std::string& text) {
  PutUint32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// A payload written field by field, independently of the encoder.
Bytes Payload(uint32_t version,
              uint32_t count,
              const std::vector<std::string>& texts,
              const std::string& tail = "") {
  Bytes out;
  PutUint32(out, version);
  // The count is written as passed, not taken from texts.size(), so a case can claim more or fewer
  // arguments than follow; the last text written plays the working directory.
  PutUint32(out, count);
  for (const std::string& text : texts) {
    PutText(out, text);
  }
  // The tail goes in raw with no length in front, to put a stray byte or a hand-built length field
  // after the fields.
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// A literal with its NUL bytes kept.
template <size_t N>
std::string Raw(const char (&text)[N]) {
  // N counts the literal's terminating NUL, so N - 1 keeps every byte but that one: Raw("a\0b") is
  // three bytes, where building from a plain pointer would stop after "a".
  return std::string(text, N - 1);
}

std::optional<HandOver> Decode(const Bytes& bytes, uint64_t tag = kHandOverTag) {
  // An empty payload is passed as a null pointer with size zero; the tag defaults to the real one
  // so most cases vary only the bytes.
  return DecodeHandOver(tag, bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

// Five arguments with a space, two- and four-byte sequences, an empty text and backslashes, plus a
// working directory.
const HandOver kTypical{{"a b", "\xc3\xa9", "", "--data-dir=C:\\Data", "\xf0\x9f\x98\x80"},
                        "C:\\Users\\me"};

TEST(HandOverPayloadTest, EncodesTheDocumentedLayoutAndDecodesItBack) {
  // The count is 5 but six texts follow: the sixth is the working directory.
  const Bytes expected = Payload(
      1, 5, {"a b", "\xc3\xa9", "", "--data-dir=C:\\Data", "\xf0\x9f\x98\x80", "C:\\Users\\me"});
  EXPECT_EQ(EncodeHandOver(kTypical), expected);
  EXPECT_EQ(Decode(expected), kTypical);

  const HandOver nothing{{}, ""};
  const Bytes minimal = Payload(1, 0, {""});
  // Version (4) + count (4) + the empty directory's length (4) = 12 bytes, the smallest payload
  // there is.
  EXPECT_EQ(minimal.size(), 12u);
  EXPECT_EQ(EncodeHandOver(nothing), minimal);
  EXPECT_EQ(Decode(minimal), nothing);
}

TEST(HandOverPayloadTest, RefusesEveryMalformedPayload) {
  const std::string too_long(kMaxHandOverTextBytes + 1, 'x');
  struct Case {
    const char* name;
    uint64_t tag;
    Bytes bytes;
  } cases[] = {
      {"wrong tag", kHandOverTag + 1, Payload(1, 0, {""})},
      {"tag in the low half only", kHandOverTag & 0xffffffff, Payload(1, 0, {""})},
      {"no tag", 0, Payload(1, 0, {""})},
      {"empty", kHandOverTag, {}},
      {"version 0", kHandOverTag, Payload(0, 0, {""})},
      {"version 2", kHandOverTag, Payload(2, 0, {""})},
      {"no working directory", kHandOverTag, Payload(1, 0, {})},
      {"a byte after the end", kHandOverTag, Payload(1, 0, {""}, "x")},
      {"one argument more than sent", kHandOverTag, Payload(1, 2, {"a", "dir"})},
      {"one argument less than sent", kHandOverTag, Payload(1, 0, {"a", "dir"})},
      {"count that cannot fit", kHandOverTag, Payload(1, 3, {"", ""})},
      {"huge count", kHandOverTag, Payload(1, 0xffffffff, {""})},
      {"length one past the end", kHandOverTag,
       Payload(1, 0, {},
               Raw("\x04\x00\x00\x00"
                   "abc"))},
      {"huge length", kHandOverTag,
       Payload(1, 0, {},
               Raw("\xff\xff\xff\xff"
                   "abc"))},
      {"length in the high bytes", kHandOverTag,
       Payload(1, 0, {},
               Raw("\x00\x00\x01\x00"
                   "abc"))},
      {"text over its limit", kHandOverTag, Payload(1, 1, {too_long, ""})},
      {"directory over its limit", kHandOverTag, Payload(1, 0, {too_long})},
      {"invalid UTF-8 in an argument", kHandOverTag, Payload(1, 1, {"a\xc3", "dir"})},
      {"surrogate in an argument", kHandOverTag, Payload(1, 1, {"\xed\xa0\x80", "dir"})},
      {"overlong slash in the directory", kHandOverTag, Payload(1, 0, {"C:\xc0\xaf"})},
      {"NUL in an argument", kHandOverTag, Payload(1, 1, {Raw("a\0b"), "dir"})},
      {"NUL in the directory", kHandOverTag, Payload(1, 0, {Raw("\0")})},
  };
  // Every case above must be refused. For example, "count that cannot fit" claims three arguments
  // plus a directory but carries two texts, and "length one past the end" announces 4 bytes where
  // only "abc" follows.
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeHandOver(c.tag, c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()),
              std::nullopt)
        << c.name;
  }
  const Bytes good = *EncodeHandOver(kTypical);
  // Null data with a nonzero size must be refused without being read.
  EXPECT_EQ(DecodeHandOver(kHandOverTag, nullptr, good.size()), std::nullopt) << "null data";
  // Every proper prefix of a good payload, from zero bytes to one short of the whole, is refused,
  // so a cut inside or between any fields is caught.
  for (size_t length = 0; length < good.size(); ++length) {
    EXPECT_EQ(DecodeHandOver(kHandOverTag, good.data(), length), std::nullopt)
        << "prefix of " << length << " bytes";
  }
}

TEST(HandOverPayloadTest, LimitsHoldExactlyAtTheirBoundaries) {
  // Every text at its limit is taken; one byte more is not, on either side.
  const std::string longest(kMaxHandOverTextBytes, 'x');
  // One text at exactly the limit serves as both an argument and the directory.
  const HandOver at_limit{{longest}, longest};
  ASSERT_TRUE(EncodeHandOver(at_limit));
  EXPECT_EQ(Decode(*EncodeHandOver(at_limit)), at_limit);
  // One byte over is refused by the encoder, whether the argument or the directory carries it.
  EXPECT_EQ(EncodeHandOver({{longest + "x"}, ""}), std::nullopt);
  EXPECT_EQ(EncodeHandOver({{}, longest + "x"}), std::nullopt);

  const HandOver most_arguments{std::vector<std::string>(kMaxHandOverArguments), ""};
  ASSERT_TRUE(EncodeHandOver(most_arguments));
  EXPECT_EQ(Decode(*EncodeHandOver(most_arguments)), most_arguments);
  // The encoder refuses one argument too many; the payload below is built by hand so that the
  // decoder sees the same excess.
  const std::vector<std::string> too_many(kMaxHandOverArguments + 1);
  EXPECT_EQ(EncodeHandOver({too_many, ""}), std::nullopt);
  std::vector<std::string> texts = too_many;
  // The extra empty text is the working directory, so the count and the texts agree and only the
  // count's size is wrong.
  texts.push_back("");
  EXPECT_EQ(Decode(Payload(1, kMaxHandOverArguments + 1, texts)), std::nullopt);

  // Ten arguments at the text limit and an eleventh that fills the payload
  // to exactly its size limit.
  const size_t fields = 8 + 4 + 11 * 4;
  // The fixed fields are version and count (8), the directory's length (4) and eleven argument
  // lengths (4 each). What remains after those and ten full texts is the eleventh argument,
  // putting the encoding exactly at kMaxHandOverBytes.
  const size_t eleventh = kMaxHandOverBytes - fields - 10 * kMaxHandOverTextBytes;
  HandOver largest{std::vector<std::string>(10, longest), ""};
  largest.arguments.push_back(std::string(eleventh, 'y'));
  const std::optional<Bytes> full = EncodeHandOver(largest);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), kMaxHandOverBytes);
  EXPECT_EQ(Decode(*full), largest);
  // One byte more puts the total at the limit plus one, which the encoder must refuse.
  largest.arguments.back().push_back('y');
  EXPECT_EQ(EncodeHandOver(largest), std::nullopt);
  std::vector<std::string> over(largest.arguments);
  over.push_back("");
  // Eleven arguments plus an empty directory, whose field adds only its length, so this hand-built
  // payload is one byte over and must be refused.
  const Bytes one_over = Payload(1, 11, over);
  EXPECT_EQ(one_over.size(), kMaxHandOverBytes + 1);
  EXPECT_EQ(Decode(one_over), std::nullopt);
}

TEST(HandOverPayloadTest, EncoderRefusesWhatTheDecoderWould) {
  // Each case breaks one rule: an invalid byte in an argument, a surrogate in the directory, a NUL
  // in an argument.
  const HandOver cases[] = {
      {{"\xff"}, ""},
      {{"ok"}, "\xed\xa0\x80"},
      {{Raw("a\0")}, ""},
  };
  for (const HandOver& c : cases) {
    EXPECT_EQ(EncodeHandOver(c), std::nullopt) << ::testing::PrintToString(c.arguments);
  }
}

// Windows' own strict conversion, as an independent judge of UTF-8.
bool WindowsAcceptsUtf8(const std::string& text) {
  // A zero-length input makes MultiByteToWideChar return 0, which would read as a rejection, so
  // empty text is answered here.
  if (text.empty()) {
    return true;
  }
  // With no output buffer the call returns the required length, nonzero for any well-formed input;
  // MB_ERR_INVALID_CHARS makes it return 0 on any ill-formed sequence.
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) != 0;
}

TEST(HandOverPayloadTest, AcceptsOnlyWellFormedSequences) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {Raw("\0"), true},
      {"\x7f", true},
      {"\xc2\x80", true},          // U+0080
      {"\xc3\xa9", true},          // é
      {"\xdf\xbf", true},          // U+07FF
      {"\xe0\xa0\x80", true},      // U+0800
      {"\xe2\x82\xac", true},      // €
      {"\xed\x9f\xbf", true},      // U+D7FF, just below the surrogates
      {"\xee\x80\x80", true},      // U+E000, just above them
      {"\xef\xbf\xbf", true},      // U+FFFF
      {"\xf0\x90\x80\x80", true},  // U+10000
      {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
      {"\x80", false},             // stray continuation
      {"\xbf", false},
      {"a\x80"
       "b",
       false},
      {"\xc0\x80", false},          // overlong NUL
      {"\xc1\xbf", false},          // overlong
      {"\xe0\x80\x80", false},      // overlong
      {"\xe0\x9f\xbf", false},      // overlong
      {"\xf0\x80\x80\x80", false},  // overlong
      {"\xf0\x8f\xbf\xbf", false},  // overlong
      {"\xed\xa0\x80", false},      // U+D800
      {"\xed\xbf\xbf", false},      // U+DFFF
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xf8\x88\x80\x80\x80", false},
      {"\xfe", false},
      {"\xff", false},
      {"\xc3", false},  // truncated
      {"\xe2\x82", false},
      {"\xf0\x9f\x98", false},
      {"\xc3\x41", false},  // continuation missing
      {"\xe2\x41\xac", false},
      {"\xe2\x82\x41", false},
      {"\xf0\x9f\x41\x80", false},
      {"\xf0\x9f\x98\x41", false},
  };
  for (const Case& c : cases) {
    // A NUL counts as well-formed UTF-8 here; the hand-over refuses it separately. A mismatch with
    // the judge below points at one of the two checks.
    EXPECT_EQ(IsStrictUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
    EXPECT_EQ(WindowsAcceptsUtf8(c.text), c.valid)
        << "the judge disagrees: " << ::testing::PrintToString(c.text);
  }
}

// Memory whose last readable byte is the last byte of `size`: the page after
// it is inaccessible.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t capacity) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    page_ = info.dwPageSize;
    // The capacity is rounded up to whole pages: with 4096-byte pages, 600 becomes 4096. One page
    // more is committed and then made inaccessible.
    readable_ = (capacity + page_ - 1) / page_ * page_;
    base_ = static_cast<uint8_t*>(
        ::VirtualAlloc(nullptr, readable_ + page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ == nullptr || !::VirtualProtect(base_ + readable_, page_, PAGE_NOACCESS, &old)) {
      ADD_FAILURE() << "no guarded memory";
    }
  }
  ~GuardedBuffer() {
    if (base_ != nullptr) {
      (void)::VirtualFree(base_, 0, MEM_RELEASE);
    }
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  const uint8_t* Place(const Bytes& bytes) {
    // The copy ends on the last readable byte, so reading even one byte further touches the
    // no-access page and faults. An empty payload starts right at the guard page and must not be
    // read at all.
    uint8_t* start = base_ + readable_ - bytes.size();
    if (!bytes.empty()) {
      std::memcpy(start, bytes.data(), bytes.size());
    }
    return start;
  }

 private:
  size_t page_ = 0;
  size_t readable_ = 0;
  uint8_t* base_ = nullptr;
};

// Applies one to four random edits: a bit flip, a chosen byte, a four-byte word near a chosen
// value, a truncation, an insertion of up to 8 random bytes, a deletion of up to 8, or a copy of
// up to 16 bytes elsewhere.
Bytes Mutate(const Bytes& good, std::mt19937& random) {
  static const uint32_t kInterestingWords[] = {
      0,       1,          2,          3,          4,          0x7f,  0x80,  0xff,  0xffff,
      0x10000, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff, 98301, 98302, 32768, 32769};
  static const uint8_t kInterestingBytes[] = {0x00, 0x01, 0x20, 0x7f, 0x80, 0xbf, 0xc0, 0xc1,
                                              0xc3, 0xe0, 0xed, 0xf0, 0xf4, 0xf5, 0xff};
  Bytes bytes = good;
  const int steps = std::uniform_int_distribution<int>(1, 4)(random);
  for (int step = 0; step < steps; ++step) {
    auto below = [&random](size_t n) {
      // Uniform in [0, n); n == 0 yields 0 instead of the invalid range 0 to n - 1.
      return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(random);
    };
    switch (below(7)) {
      case 0:
        if (!bytes.empty()) {
          bytes[below(bytes.size())] ^= static_cast<uint8_t>(1u << below(8));
        }
        break;
      case 1:
        if (!bytes.empty()) {
          bytes[below(bytes.size())] = kInterestingBytes[below(std::size(kInterestingBytes))];
        }
        break;
      case 2:
        if (bytes.size() >= 4) {
          // The word starts at most four bytes before the end, so at + 3 is still in range.
          const size_t at = below(bytes.size() - 3);
          // below(3) - 1 adds -1, 0 or +1 in unsigned arithmetic: 0 - 1 wraps to 0xffffffff.
          const uint32_t word = kInterestingWords[below(std::size(kInterestingWords))] +
                                static_cast<uint32_t>(below(3)) - 1;
          for (int k = 0; k < 4; ++k) {
            bytes[at + k] = static_cast<uint8_t>(word >> (8 * k));
          }
        }
        break;
      case 3:
        // Keeps between 0 and all of the bytes, so a step can leave the payload unchanged or empty
        // it.
        bytes.resize(below(bytes.size() + 1));
        break;
      case 4: {
        const size_t at = below(bytes.size() + 1);
        const size_t count = 1 + below(8);
        for (size_t k = 0; k < count; ++k) {
          bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at),
                       static_cast<uint8_t>(below(256)));
        }
        break;
      }
      case 5:
        if (!bytes.empty()) {
          const size_t at = below(bytes.size());
          // The count is bounded by what lies after `at`, so the erase never runs past the end.
          const size_t count = 1 + below(std::min<size_t>(8, bytes.size() - at));
          bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at),
                      bytes.begin() + static_cast<ptrdiff_t>(at + count));
        }
        break;
      default:
        if (!bytes.empty()) {
          const size_t at = below(bytes.size());
          const size_t count = 1 + below(std::min<size_t>(16, bytes.size() - at));
          const Bytes chunk(bytes.begin() + static_cast<ptrdiff_t>(at),
                            bytes.begin() + static_cast<ptrdiff_t>(at + count));
          bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(below(bytes.size() + 1)),
                       chunk.begin(), chunk.end());
        }
        break;
    }
  }
  return bytes;
}

TEST(HandOverPayloadTest, SeededMutationsNeverReadPastTheEndOrPassMalformedText) {
  constexpr uint32_t kSeed = 20261213;
  constexpr int kRounds = 20000;
  std::mt19937 random(kSeed);
  const Bytes good = *EncodeHandOver(kTypical);
  // Room beyond the most that four steps can add, at most 16 bytes per step.
  GuardedBuffer memory(good.size() + 4 * 16 * 8 + 64);
  int accepted = 0;
  int refused = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Bytes bytes = Mutate(good, random);
    // Every 50th round flips one bit of the tag, walking the bit position through 0 to 63 as
    // rounds pass; any such round that decodes fails the tag check below.
    const uint64_t tag =
        round % 50 == 0 ? kHandOverTag ^ (uint64_t{1} << (round / 50 % 64)) : kHandOverTag;
    const std::optional<HandOver> decoded = DecodeHandOver(tag, memory.Place(bytes), bytes.size());
    if (!decoded) {
      ++refused;
      continue;
    }
    ++accepted;
    SCOPED_TRACE(::testing::Message() << "seed " << kSeed << " round " << round);
    // The layout has one encoding per hand-over: whatever is taken must be
    // exactly what the encoder writes for it, so no stray byte, no length
    // that disagrees with its text and no foreign tag gets through.
    EXPECT_EQ(tag, kHandOverTag);
    // A re-encoding that differs means the decoder took a payload that has some byte the layout
    // does not explain.
    EXPECT_EQ(EncodeHandOver(*decoded), bytes);
    for (const std::string& argument : decoded->arguments) {
      EXPECT_TRUE(WindowsAcceptsUtf8(argument) && argument.find('\0') == std::string::npos);
    }
    EXPECT_TRUE(WindowsAcceptsUtf8(decoded->working_directory) &&
                decoded->working_directory.find('\0') == std::string::npos);
    // Stops at the first failing round so the trace names one seed and round.
    if (::testing::Test::HasFailure()) {
      break;
    }
  }
  // Both sides of the decision must have been exercised for the run to mean
  // anything.
  EXPECT_GT(accepted, kRounds / 100);
  // With 20000 rounds, more than 200 must be taken and more than 10000 refused.
  EXPECT_GT(refused, kRounds / 2);
}

TEST(HandOverPayloadTest, WindowNameCarriesTheInstanceId) {
  // The instance id is appended in decimal with no padding, so 0 gives a single digit.
  EXPECT_EQ(HandOverWindowName(69346085), L"ZODEzedev.HandOver-69346085");
  EXPECT_EQ(HandOverWindowName(0), L"ZODEzedev.HandOver-0");
  EXPECT_STREQ(kHandOverWindowClass, L"ZODEzedev.HandOver");
}

}  // namespace
