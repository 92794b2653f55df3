// The manifest reader and its checks: what a signed manifest must hold
// before anything of it is used.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "update/json_reader.h"
#include "update/manifest.h"

namespace {

constexpr char kSha[] = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

// A manifest with every member; `replace` swaps one member's text for
// another (or removes it when the replacement is empty).
std::string Manifest(const std::string& member = "", const std::string& replacement = "") {
  std::string members[] = {
      "\"version\": \"1.2.0\"",
      "\"published\": \"2025-01-05T10:00:00Z\"",
      "\"url\": \"https://updates.example.com/Tovarin-1.2.0-setup.exe\"",
      std::string("\"sha256\": \"") + kSha + "\"",
      "\"size\": 123456",
      "\"notes\": \"Faster connects\"",
  };
  std::string text = "{";
  for (const std::string& m : members) {
    const bool replaced = !member.empty() && m.rfind("\"" + member + "\"", 0) == 0;
    const std::string& chosen = replaced ? replacement : m;
    if (chosen.empty()) {
      continue;
    }
    text += (text.size() > 1 ? ", " : "") + chosen;
  }
  return text + "}";
}

TEST(UpdateManifestTest, ReadsEveryMember) {
  std::string problem;
  const std::optional<UpdateManifest> manifest = ReadManifest(Manifest(), &problem);
  ASSERT_TRUE(manifest) << problem;
  EXPECT_EQ(manifest->version, "1.2.0");
  EXPECT_EQ(manifest->published, "2025-01-05T10:00:00Z");
  EXPECT_EQ(manifest->url, "https://updates.example.com/Tovarin-1.2.0-setup.exe");
  EXPECT_EQ(manifest->sha256[0], 0x00);
  EXPECT_EQ(manifest->sha256[15], 0xff);
  EXPECT_EQ(manifest->sha256[31], 0xff);
  EXPECT_EQ(manifest->size, 123456u);
  EXPECT_EQ(manifest->notes, "Faster connects");
}

TEST(UpdateManifestTest, RefusesWhatBreaksARule) {
  struct Case {
    const char* why;
    std::string text;
    // Part of the problem's text; empty when the manifest is accepted.
    const char* problem;
  } cases[] = {
      {"installer over plain http",
       Manifest("url", "\"url\": \"http://updates.example.com/s.exe\""), "url: plain http"},
      {"installer over loopback http (tests)",
       Manifest("url", "\"url\": \"http://127.0.0.1:8080/s.exe\""), ""},
      {"installer url with a user name",
       Manifest("url", "\"url\": \"https://updates.example.com@evil.example/s.exe\""), "url:"},
      {"sha256 too short", Manifest("sha256", "\"sha256\": \"0011\""), "sha256 is not 64 hex"},
      {"sha256 not hex", Manifest("sha256", "\"sha256\": \"" + std::string(63, '0') + "g\""),
       "sha256 is not 64 hex"},
      {"sha256 as a number", Manifest("sha256", "\"sha256\": 12"), "sha256 is not a string"},
      {"no version", Manifest("version", ""), "missing version"},
      {"no published", Manifest("published", ""), "missing published"},
      {"no url", Manifest("url", ""), "missing url"},
      {"no sha256", Manifest("sha256", ""), "missing sha256"},
      {"no size", Manifest("size", ""), "missing size"},
      {"no notes", Manifest("notes", ""), ""},
      {"version as a number", Manifest("version", "\"version\": 1.2"), "version is not a string"},
      {"version with a suffix", Manifest("version", "\"version\": \"1.2.0-rc1\""), "version"},
      {"published with an offset",
       Manifest("published", "\"published\": \"2025-01-05T11:00:00+01:00\""), "published"},
      {"size as text", Manifest("size", "\"size\": \"123456\""), "size is not a positive"},
      {"size zero", Manifest("size", "\"size\": 0"), "size is not a positive"},
      {"size negative", Manifest("size", "\"size\": -5"), "size is not a positive"},
      {"size with a fraction", Manifest("size", "\"size\": 12.5"), "size is not a positive"},
      {"size as an exponent", Manifest("size", "\"size\": 1e5"), "size is not a positive"},
      {"size beyond 63 bits", Manifest("size", "\"size\": 9223372036854775808"),
       "size is not a positive"},
      {"notes as a list", Manifest("notes", "\"notes\": [\"a\"]"), "notes is not a string"},
      {"an unknown member is ignored",
       Manifest("notes", "\"notes\": \"n\", \"future\": {\"x\": [1, true, null]}"), ""},
      {"a member twice", Manifest("notes", "\"url\": \"https://evil.example/s.exe\""),
       "a key appears twice"},
      {"not an object", "[" + Manifest() + "]", "not a JSON object"},
      {"not JSON", "version=1.2.0", "not JSON"},
      {"text after the object", Manifest() + " {}", "text after the value"},
      {"a byte order mark", "\xEF\xBB\xBF" + Manifest(), "not JSON"},
      {"too large", Manifest("notes", "\"notes\": \"" + std::string(64 * 1024, 'x') + "\""),
       "larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string problem;
    const std::optional<UpdateManifest> manifest = ReadManifest(c.text, &problem);
    if (std::string(c.problem).empty()) {
      EXPECT_TRUE(manifest) << problem;
    } else {
      EXPECT_FALSE(manifest);
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
}

TEST(UpdateManifestTest, JsonReaderIsStrict) {
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {"{}", true},
      {" \t\r\n{ } \n", true},
      {"[1, -0, 0.5, -1.5e+10, 2E-3, \"\", true, false, null, [], {}]", true},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83c\\udf10\"", true},
      {"\"caf\xC3\xA9 \xF0\x9F\x8C\x90\"", true},
      {"", false},
      {"{", false},
      {"{\"a\" 1}", false},
      {"{\"a\": 1,}", false},
      {"[1,]", false},
      {"{a: 1}", false},
      {"{'a': 1}", false},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"1e", false},
      {"+1", false},
      {"NaN", false},
      {"tru", false},
      {"\"unterminated", false},
      {"\"tab\there\"", false},
      {"\"\\x41\"", false},
      {"\"\\u12\"", false},
      {"\"\\ud800\"", false},
      {"\"\\udc00\"", false},
      {"\"\\ud800\\u0041\"", false},
      {"\"\xC0\xAF\"", false},          // overlong '/'
      {"\"\xED\xA0\x80\"", false},      // an encoded surrogate
      {"\"\xF4\x90\x80\x80\"", false},  // above U+10FFFF
      {"\"\xE2\x82\"", false},          // cut short
      {"\"\x80\"", false},
      {"{\"a\": 1, \"a\": 1}", false},
      {std::string(16, '[') + std::string(16, ']'), true},
      {std::string(17, '[') + std::string(17, ']'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string problem;
    const std::optional<JsonValue> value = ReadJson(c.text, &problem);
    EXPECT_EQ(value.has_value(), c.accepted) << problem;
    if (!c.accepted) {
      EXPECT_NE(problem.find(" at byte "), std::string::npos) << problem;
    }
  }
  std::string problem;
  const std::optional<JsonValue> escaped = ReadJson("\"\\u00e9\\ud83c\\udf10\\u0000x\"", &problem);
  ASSERT_TRUE(escaped) << problem;
  EXPECT_EQ(escaped->text, std::string("\xC3\xA9\xF0\x9F\x8C\x90\0x", 8));
}

}  // namespace
