// Which links "openUrl" accepts, and what the shell makes of them.
#include <gtest/gtest.h>

#include <string>

#include "bridge/url_opener.h"
#include "bridge_test_support.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::Reply;

struct UrlCase {
  std::string link;
  bool accepted;
};

TEST(BridgeUrlTest, OnlyHttpAndHttpsPrefixesWithSomethingAfterThemPass) {
  const UrlCase cases[] = {
      {"http://a", true},
      {"https://example.org/path?q=1", true},
      {"HTTP://EXAMPLE.ORG", true},
      {"HtTpS://example.org", true},
      {"http://\xC3\xA9", true},
      {"https:// ", true},
      {"", false},
      {"http://", false},
      {"https://", false},
      {"HTTPS://", false},
      {"http:/", false},
      {"https:/a", false},
      {" http://a", false},
      {"\xEF\xBB\xBFhttp://a", false},
      {"ftp://example.org", false},
      {"mailto:someone@example.org", false},
      {"file:///C:/Windows", false},
      {"httpx://a", false},
      {"http:\\\\a", false},
      {"htt\xD0\xA0://a", false},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.link));
    EXPECT_EQ(IsHttpUrl(c.link), c.accepted);
  }
}

TEST(BridgeUrlTest, QuotesAndControlCharactersAreEscapedForTheShell) {
  const struct {
    std::wstring link;
    std::wstring handed_to_shell;
  } cases[] = {
      {L"https://example.org/a b?q=%20&r=1#f", L"https://example.org/a b?q=%20&r=1#f"},
      {L"https://\u043f\u0440.test/\u00fc", L"https://\u043f\u0440.test/\u00fc"},
      {L"http://x/\" --new-window \"file:///C:/", L"http://x/%22 --new-window %22file:///C:/"},
      {L"http://x/\t\r\n\x7f", L"http://x/%09%0D%0A%7F"},
      {std::wstring(L"http://x/a\0b", 12), L"http://x/a%00b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeLinkForShell(c.link), c.handed_to_shell);
  }
}

using BridgeOpenUrlTest = BridgeTest;

TEST_F(BridgeOpenUrlTest, ShellOutcomeDecidesTheAnswer) {
  // Wine answers an http link by starting its browser helper, and an
  // unregistered scheme with "no association".
  EXPECT_TRUE(OpenUrl(hwnd(), L"https://example.invalid/tovarin"));
  EXPECT_FALSE(OpenUrl(hwnd(), L"tovarin-unregistered-scheme:whatever"));

  const Outcome opened = Call("openUrl", flutter::EncodableValue("HTTPS://example.invalid/"));
  EXPECT_EQ(opened.reply_count, 1u);
  EXPECT_EQ(opened.reply.kind, Reply::Kind::kSuccess);
  EXPECT_TRUE(opened.reply.value.IsNull());
}

}  // namespace
