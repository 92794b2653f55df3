// The update engine's rules as plain functions: which urls it fetches, which
// release is newer, which signature text decodes, how the new instance's
// arguments are quoted and how the installer is started.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "update/base64.h"
#include "update/download_job.h"
#include "update/http_get.h"
#include "update/installer_start.h"
#include "update/release_order.h"
#include "update/restart_arguments.h"
#include "update/update_url.h"

namespace {

TEST(UpdateRulesTest, UrlsAreHttpsOrLoopbackHttpWithAPort) {
  struct Case {
    const char* url;
    bool secure;
    const wchar_t* host;
    uint16_t port;
    const wchar_t* path;
  } accepted[] = {
      {"https://updates.example.com/tovarin/feed.json", true, L"updates.example.com", 443,
       L"/tovarin/feed.json"},
      {"HTTPS://Updates.Example.com:8443/f?channel=beta&x=%20", true, L"Updates.Example.com", 8443,
       L"/f?channel=beta&x=%20"},
      {"https://example.com", true, L"example.com", 443, L"/"},
      {"http://127.0.0.1:8080/feed.json", false, L"127.0.0.1", 8080, L"/feed.json"},
      {"http://LocalHost:1/x", false, L"LocalHost", 1, L"/x"},
      {"http://localhost:65535", false, L"localhost", 65535, L"/"},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.url);
    std::string problem;
    const std::optional<UpdateUrl> url = ParseUpdateUrl(c.url, &problem);
    ASSERT_TRUE(url) << problem;
    EXPECT_EQ(url->secure, c.secure);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
  const char* refused[] = {
      // Plain http anywhere else, or to loopback without a port.
      "http://example.com/feed.json",
      "http://127.0.0.1/feed.json",
      "http://127.0.0.2:80/feed.json",
      "http://[::1]:80/feed.json",
      "http://localhost.example.com:80/f",
      // A user name would hide the real host.
      "https://updates.example.com@evil.example/f",
      "https://evil.example:443@updates.example.com/f",
      "https://:443/f",
      "https://a..b/f",
      "https://a.b./f",
      "https://x.com:0/f",
      "https://x.com:65536/f",
      "https://x.com:/f",
      "https://x.com/a b",
      "https://x.com/a\"b",
      "https://x.com/a\\b",
      "https://x.com/a;b",
      "https://x.com/a#fragment",
      "https://x.com/caf\xC3\xA9",
      "ftp://x.com/f",
      "//x.com/f",
      "",
  };
  for (const char* url : refused) {
    std::string problem;
    EXPECT_FALSE(ParseUpdateUrl(url, &problem)) << url;
    EXPECT_FALSE(problem.empty()) << url;
  }
}

TEST(UpdateRulesTest, VersionsAreDottedNumbersComparedPartByPart) {
  const char* refused[] = {"",     "1.",         ".1",        "1..2", "01.2",         "1.02",
                           "v1.2", "1.2.0-beta", "1.2.3.4.5", "-1",   "1.2147483648", " 1.2",
                           "1,2",  "99999999999"};
  for (const char* text : refused) {
    EXPECT_FALSE(ParseVersion(text)) << text;
  }
  EXPECT_EQ(ParseVersion("0"), std::vector<uint32_t>({0}));
  EXPECT_EQ(ParseVersion("1.2.3.2147483647"), std::vector<uint32_t>({1, 2, 3, 2147483647}));

  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.2.0", "1.2.0", 0}, {"1.2", "1.2.0.0", 0}, {"1.2.1", "1.2.0", 1},  {"1.10", "1.9", 1},
      {"2", "1.99.99", 1},   {"1.2.0.1", "1.2", 1}, {"0.9.9", "1.0.0", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(CompareVersions(*ParseVersion(c.a), *ParseVersion(c.b)), c.order);
    EXPECT_EQ(CompareVersions(*ParseVersion(c.b), *ParseVersion(c.a)), -c.order);
  }
}

TEST(UpdateRulesTest, PublishedTimesAreUtcToTheSecondWithRealDates) {
  const char* accepted[] = {"2025-01-05T10:00:00Z", "2024-02-29T23:59:59Z", "2000-02-29T00:00:00Z",
                            "1999-12-31T00:00:00Z"};
  for (const char* text : accepted) {
    EXPECT_TRUE(IsPublishedTime(text)) << text;
  }
  const char* refused[] = {"2025-01-05T10:00:00",    "2025-01-05T10:00:00+01:00",
                           "2025-01-05T10:00:00.5Z", "2025-01-05 10:00:00Z",
                           "2025-1-05T10:00:00Z",    "2025-13-05T10:00:00Z",
                           "2025-00-05T10:00:00Z",   "2025-02-29T10:00:00Z",
                           "1900-02-29T10:00:00Z",   "2025-04-31T10:00:00Z",
                           "2025-01-05T24:00:00Z",   "2025-01-05T10:60:00Z",
                           "2025-01-05T10:00:60Z",   "2025-01-05t10:00:00z",
                           "+027-01-05T10:00:00Z",   ""};
  for (const char* text : refused) {
    EXPECT_FALSE(IsPublishedTime(text)) << text;
  }
}

TEST(UpdateRulesTest, OnlyANewerVersionPublishedNoEarlierThanTheAcceptedIsOffered) {
  struct Case {
    const char* why;
    const char* version;
    const char* published;
    std::optional<const char*> accepted;
    bool offered;
  } cases[] = {
      {"newer, nothing accepted yet", "1.2.0", "2025-01-05T10:00:00Z", std::nullopt, true},
      {"newer, published after the accepted", "1.2.0", "2025-01-05T10:00:00Z",
       "2025-01-01T00:00:00Z", true},
      {"the accepted manifest itself, served again", "1.2.0", "2025-01-05T10:00:00Z",
       "2025-01-05T10:00:00Z", true},
      {"a replayed older manifest", "1.1.0", "2025-01-01T00:00:00Z", "2025-01-05T10:00:00Z", false},
      {"a newer version in an older manifest", "1.3.0", "2025-01-05T09:59:59Z",
       "2025-01-05T10:00:00Z", false},
      {"the same version", "1.0.0", "2025-01-05T10:00:00Z", std::nullopt, false},
      {"the same version, written shorter", "1.0", "2025-01-05T10:00:00Z", std::nullopt, false},
      {"a lower version", "0.9.9", "2025-01-05T10:00:00Z", std::nullopt, false},
      {"a stored time that is not one counts as none", "1.2.0", "2025-01-05T10:00:00Z", "9999",
       true},
      {"not a version", "1.2.0-beta", "2025-01-05T10:00:00Z", std::nullopt, false},
      {"not a time", "1.2.0", "yesterday", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::optional<std::string_view> accepted =
        c.accepted ? std::optional<std::string_view>(*c.accepted) : std::nullopt;
    EXPECT_EQ(IsOffered(c.version, c.published, "1.0.0", accepted), c.offered);
  }
}

TEST(UpdateRulesTest, Base64IsStrictAndPadded) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},
      {"Zg==", std::string("f")},
      {"Zm8=", std::string("fo")},
      {"Zm9v", std::string("foo")},
      {"Zm9vYg==\n", std::string("foob")},
      {"Zm9vYmE=\r\n", std::string("fooba")},
      {"+/+/", std::string("\xfb\xff\xbf")},
      {"Zg=", std::nullopt},
      {"Zg", std::nullopt},
      {"Zh==", std::nullopt},  // unused bits set: a second spelling of "f"
      {"Zm9=", std::nullopt},
      {"Z===", std::nullopt},
      {"Zg==Zg==", std::nullopt},
      {"Z=g=", std::nullopt},
      {"Zm9v\nYg==", std::nullopt},
      {" Zm9v", std::nullopt},
      {"Zm-v", std::nullopt},
      {"Zm_v", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::vector<uint8_t>> decoded = DecodeBase64(c.text);
    ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
    if (decoded) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes);
    }
  }
}

// What the system's own splitting makes of a tail behind a program name.
std::vector<std::wstring> SplitTail(const std::wstring& tail) {
  const std::wstring command_line = L"tovarin.exe " + tail;
  int count = 0;
  UniqueLocalPtr<wchar_t**> words(::CommandLineToArgvW(command_line.c_str(), &count));
  std::vector<std::wstring> split;
  for (int i = 1; words && i < count; ++i) {
    split.emplace_back(words.get()[i]);
  }
  return split;
}

TEST(UpdateRulesTest, QuotedArgumentsComeBackThroughCommandLineToArgvW) {
  struct Case {
    std::wstring argument;
    std::wstring quoted;
  } cases[] = {
      {L"--data-dir=C:\\Data", L"--data-dir=C:\\Data"},
      {L"C:\\Program Files\\x", L"\"C:\\Program Files\\x\""},
      {L"", L"\"\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"\"", L"\"\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"C:\\dir with blank\\", L"\"C:\\dir with blank\\\\\""},
      {L"C:\\dir\\", L"C:\\dir\\"},
      {L"a\\\\b c", L"\"a\\\\b c\""},
      {L"tab\there", L"\"tab\there\""},
      {L"new\nline", L"\"new\nline\""},
      {L"\u0412\u041f\u041d \U0001F310", L"\"\u0412\u041f\u041d \U0001F310\""},
  };
  std::wstring tail;
  std::vector<std::wstring> all;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(QuoteArgument(c.argument), c.quoted);
    EXPECT_EQ(SplitTail(QuoteArgument(c.argument)), std::vector<std::wstring>{c.argument});
    tail += (tail.empty() ? L"" : L" ") + QuoteArgument(c.argument);
    all.push_back(c.argument);
  }
  // All of them in one line, as the installer gets them.
  EXPECT_EQ(SplitTail(tail), all);
}

TEST(UpdateRulesTest, RestartArgumentsDropTheLinkAndFollowTheWindow) {
  struct Case {
    const char* why;
    std::vector<std::string> arguments;
    bool hidden;
    std::vector<std::wstring> restarted;
  } cases[] = {
      {"nothing", {}, false, {}},
      {"hidden adds --hidden", {}, true, {L"--hidden"}},
      {"kept in order",
       {"--data-dir=C:\\My Data", "x", ""},
       false,
       {L"--data-dir=C:\\My Data", L"x", L""}},
      {"the link goes with its token",
       {"--data-dir=d", "--link", "tovarin://join?token=secret"},
       false,
       {L"--data-dir=d"}},
      {"a lone --link at the end", {"a", "--link"}, false, {L"a"}},
      {"--link in another letter case is an ordinary argument",
       {"--LINK", "x"},
       false,
       {L"--LINK", L"x"}},
      {"already hidden by --autostart", {"--autostart"}, true, {L"--autostart"}},
      {"already hidden by --hidden", {"--hidden", "y"}, true, {L"--hidden", L"y"}},
      {"shown: the start-hidden arguments go", {"--autostart", "a", "--hidden"}, false, {L"a"}},
      {"non-ASCII",
       {"--data-dir=\xD0\x92\xD0\x9F\xD0\x9D"},
       true,
       {L"--data-dir=\u0412\u041f\u041d", L"--hidden"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::wstring tail = BuildRestartArguments(c.arguments, c.hidden);
    EXPECT_EQ(SplitTail(tail), c.restarted) << tail;
  }
  EXPECT_EQ(BuildRestartArguments({"--data-dir=C:\\My Data\\", "--link", "tovarin://x"}, true),
            L"\"--data-dir=C:\\My Data\\\\\" --hidden");
}

TEST(UpdateRulesTest, InstallerCommandLineEndsWithTheUnquotedFolder) {
  EXPECT_EQ(BuildInstallerCommandLine(L"C:\\Users\\A B\\AppData\\Local\\Tovarin\\updates\\f\\s.exe",
                                      L"Local\\ZODEzedev-69346085",
                                      L"C:\\Users\\A B\\AppData\\Local\\Tovarin\\updates\\f\\"
                                      L"arguments.txt",
                                      L"C:\\Users\\A B\\AppData\\Local\\Programs\\Tovarin"),
            L"\"C:\\Users\\A B\\AppData\\Local\\Tovarin\\updates\\f\\s.exe\" /S /UPDATE "
            L"/MUTEX=Local\\ZODEzedev-69346085 "
            L"/ARGS=\"C:\\Users\\A B\\AppData\\Local\\Tovarin\\updates\\f\\arguments.txt\" "
            L"/D=C:\\Users\\A B\\AppData\\Local\\Programs\\Tovarin");
}

TEST(UpdateRulesTest, ContentLengthIsPlainDecimal) {
  EXPECT_EQ(ParseContentLength(L"0"), 0u);
  EXPECT_EQ(ParseContentLength(L"1234"), 1234u);
  EXPECT_EQ(ParseContentLength(L"18446744073709551615"), UINT64_MAX);
  for (const wchar_t* refused : {L"", L"-1", L"+1", L"1 ", L"0x10", L"18446744073709551616"}) {
    EXPECT_FALSE(ParseContentLength(refused)) << refused;
  }
  EXPECT_FALSE(ParseContentLength(nullptr));
}

TEST(UpdateRulesTest, ProgressIsReportedAtMostTenTimesASecond) {
  ProgressThrottle throttle;
  struct Step {
    uint64_t now_ms;
    bool due;
  } steps[] = {{5000, true},  {5000, false}, {5099, false}, {5100, true},
               {5150, false}, {5250, true},  {9000, true},  {9001, false}};
  for (const Step& step : steps) {
    EXPECT_EQ(throttle.Due(step.now_ms), step.due) << step.now_ms;
  }
}

}  // namespace
