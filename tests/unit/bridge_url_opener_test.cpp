// Which links "openUrl" accepts, and what the shell makes of them.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>

#include "bridge/url_opener.h"

namespace {

struct UrlCase {
  std::string link;
  bool accepted;
};

TEST(BridgeUrlTest, OnlyHttpAndHttpsPrefixesWithSomethingAfterThemPass) {
  // The http or https prefix matches in any letter case and must be followed by at least one byte,
  // even a space. Anything before the scheme, single slashes, backslashes and other schemes are
  // refused.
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
    // PrintToString shows control and non-ASCII bytes visibly in the failure trace.
    SCOPED_TRACE(testing::PrintToString(c.link));
    EXPECT_EQ(IsHttpUrl(c.link), c.accepted);
  }
}

// Quotes become %22, and tab, CR, LF, DEL and NUL become percent escapes, so a link cannot split
// into extra shell arguments. Spaces, existing escapes and non-ASCII characters pass unchanged.
// The NUL case is built with an explicit length of 12, since the literal alone would stop at the
// NUL.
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

struct ShellOutcomeCase {
  INT_PTR outcome;
  bool opened;
};

// ShellExecute reports success as a value above 32 and errors as 32 or less, so 33 is the smallest
// value counted as opened.
TEST(BridgeUrlTest, OnlyAShellAnswerAbove32CountsAsOpened) {
  const ShellOutcomeCase cases[] = {
      {0, false},
      {ERROR_FILE_NOT_FOUND, false},
      {SE_ERR_ACCESSDENIED, false},
      {SE_ERR_NOASSOC, false},
      {SE_ERR_DLLNOTFOUND, false},
      {33, true},
      {42, true},
  };
  for (const ShellOutcomeCase& c : cases) {
    SCOPED_TRACE(c.outcome);
    // The outcome is cast because ShellExecute returns its code through an HINSTANCE.
    EXPECT_EQ(ShellOpenSucceeded(reinterpret_cast<HINSTANCE>(c.outcome)), c.opened);
  }
}

bool RunningUnderWine() {
  // Wine's ntdll exports wine_get_version and real Windows does not, which tells the two apart.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The real shell with a link nobody handles. Links that do open are left to
// the end-to-end tests, whose recorder stands in for the browser: here they
// would open real tabs on a Windows machine.
TEST(BridgeUrlTest, LinkOfAnUnregisteredSchemeIsNotOpened) {
  if (!RunningUnderWine()) {
    GTEST_SKIP() << "Windows offers to look for an application instead of failing";
  }
  // A null owner window is passed; the scheme has no handler, so OpenUrl must report false.
  EXPECT_FALSE(OpenUrl(nullptr, L"tovarin-unregistered-scheme:whatever"));
}

}  // namespace
