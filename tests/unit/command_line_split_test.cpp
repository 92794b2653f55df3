// The command-line splitter against a table written from Windows' documented splitting rules,
// and the same table through the system's own splitter (CommandLineToArgvW). Where this Wine's
// splitter differs from the documented rules, the row says what it gives instead.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it relies on.
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "runner/command_line_split.h"

namespace {

using Words = std::vector<std::u16string>;

struct Row {
  const char* rule;
  std::u16string line;
  Words expected;
  // What this Wine's CommandLineToArgvW gives where it departs from the rules; none when it
  // follows them.
  std::optional<Words> wine = std::nullopt;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // The program's name: a quoted one ends at the next quote, another at the first blank;
      // backslashes are plain in it.
      {"program name alone", u"x.exe", {u"x.exe"}},
      {"quoted program name with a blank",
       u"\"C:\\Program Files\\x.exe\" a",
       {u"C:\\Program Files\\x.exe", u"a"}},
      {"program name ends at a tab", u"C:\\x.exe\ta", {u"C:\\x.exe", u"a"}},
      {"a quoted program name ends at its quote, backslash or not",
       u"\"C:\\dir\\\"x.exe a",
       {u"C:\\dir\\", u"x.exe", u"a"}},
      {"the next argument starts right after a quoted name", u"\"a b\"c d", {u"a b", u"c", u"d"}},
      {"quotes inside an unquoted program name are plain",
       u"C:\\\"a b\"\\x.exe c",
       {u"C:\\\"a", u"b\\x.exe c"}},
      {"blank first: empty program name", u" a b", {u"", u"a", u"b"}},
      {"empty command line", u"", {u""}},
      // Blanks.
      {"spaces separate", u"p a b", {u"p", u"a", u"b"}},
      {"tabs separate", u"p a\tb\t\tc", {u"p", u"a", u"b", u"c"}},
      {"runs of blanks and trailing blanks", u"p   a  \t b \t ", {u"p", u"a", u"b"}},
      // Quotes.
      {"quoted blanks", u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {"quoted tab", u"p \"a\tb\"", {u"p", u"a\tb"}},
      {"quoted parts inside an argument", u"p a\"b c\"d e", {u"p", u"ab cd", u"e"}},
      {"empty argument", u"p \"\"", {u"p", u""}},
      {"empty arguments between others", u"p a \"\" \"\" b", {u"p", u"a", u"", u"", u"b"}},
      {"unterminated quote ends with the text", u"p \"a b", {u"p", u"a b"}},
      {"doubled quote inside quotes", u"p \"a\"\"b\"", {u"p", u"a\"b"}},
      // This Wine follows the older rule: a doubled quote ends the quoted part.
      {"doubled quote keeps the quoted part open",
       u"p \"a\"\"b c\" d",
       {u"p", u"a\"b c", u"d"},
       Words{u"p", u"a\"b", u"c d"}},
      {"four quotes", u"p \"\"\"\"", {u"p", u"\""}},
      // Backslashes.
      {"backslashes not before a quote are plain",
       u"p a\\\\b \\\\server\\share c\\",
       {u"p", u"a\\\\b", u"\\\\server\\share", u"c\\"}},
      {"1 backslash before a quote: a quote", u"p a\\\"b", {u"p", u"a\"b"}},
      {"2 backslashes before a quote: 1 and a quoted part", u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
      {"3 backslashes before a quote: 1 and a quote", u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {"4 backslashes before a quote: 2 and a quoted part",
       u"p a\\\\\\\\\"b c\"",
       {u"p", u"a\\\\b c"}},
      {"2 backslashes before a closing quote",
       u"p \"C:\\dir\\\\\" next",
       {u"p", u"C:\\dir\\", u"next"}},
      {"escaped quote inside quotes", u"p \"say \\\"hi\\\"\" q", {u"p", u"say \"hi\"", u"q"}},
      {"escaped quote at the start", u"p \\\"a", {u"p", u"\"a"}},
      {"unterminated after an escaped quote", u"p \"\\\"", {u"p", u"\""}},
  };
  return rows;
}

Words SystemSplit(const std::u16string& line) {
  const std::wstring wide(line.begin(), line.end());
  int count = 0;
  UniqueLocalPtr<wchar_t**> argv(::CommandLineToArgvW(wide.c_str(), &count));
  Words words;
  for (int i = 0; argv && i < count; ++i) {
    const std::wstring word = argv.get()[i];
    words.emplace_back(word.begin(), word.end());
  }
  return words;
}

std::string Show(const Words& words) {
  std::string text;
  for (const std::u16string& word : words) {
    text += "[";
    for (const char16_t c : word) {
      text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    text += "]";
  }
  return text;
}

TEST(CommandLineSplitTest, FollowsTheDocumentedRules) {
  for (const Row& row : Rows()) {
    EXPECT_EQ(Show(SplitCommandLine(row.line)), Show(row.expected)) << row.rule;
  }
}

TEST(CommandLineSplitTest, AgreesWithTheSystemSplitter) {
  for (const Row& row : Rows()) {
    Words system = SystemSplit(row.line);
    if (row.line.empty()) {
      // The system names the running program for an empty line; its arguments agree: none.
      ASSERT_EQ(system.size(), 1u);
      continue;
    }
    EXPECT_EQ(Show(system), Show(row.wine.value_or(row.expected))) << row.rule;
  }
}

TEST(CommandLineSplitTest, KeepsUnitsBeyondAscii) {
  const std::u16string line = u"p \u00fc\u20ac \"\U0001f600 x\" \xd800";
  EXPECT_EQ(SplitCommandLine(line), (Words{u"p", u"\u00fc\u20ac", u"\U0001f600 x", u"\xd800"}));
  EXPECT_EQ(SystemSplit(line), SplitCommandLine(line));
}

}  // namespace
