/*
 * Splits a UTF-16 command line into the program's name at index 0, followed by its arguments. The
 * name follows a simpler rule with no escapes. The arguments use the backslash and quote rules,
 * where each quote toggles a run that lets blanks into the argument.
 */
#include "runner/command_line_split.h"

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line) {
  const size_t end = command_line.size();
  size_t i = 0;
  std::vector<std::u16string> arguments(1);

  // The program's name: up to the next quote when it starts with one, else up
  // to the first blank; nothing escapes.
  if (end > 0 && command_line[0] == u'"') {
    for (++i; i < end && command_line[i] != u'"'; ++i) {
      arguments[0].push_back(command_line[i]);
    }
    // Skips the closing quote. A quote that is never closed ends the name at the end of the line.
    if (i < end) {
      ++i;
    }
  } else {
    for (; i < end && !IsBlank(command_line[i]); ++i) {
      arguments[0].push_back(command_line[i]);
    }
  }

  for (;;) {
    while (i < end && IsBlank(command_line[i])) {
      ++i;
    }
    if (i == end) {
      return arguments;
    }
    // The argument is added before any text is read, so a bare "" still yields an empty argument.
    std::u16string& argument = arguments.emplace_back();
    bool quoted = false;
    while (i < end && (quoted || !IsBlank(command_line[i]))) {
      const char16_t c = command_line[i];
      if (c == u'\\') {
        size_t backslashes = 0;
        for (; i < end && command_line[i] == u'\\'; ++i) {
          ++backslashes;
        }
        // Backslashes that are not followed by a quote are literal, so a\\b keeps both
        // backslashes.
        if (i == end || command_line[i] != u'"') {
          argument.append(backslashes, u'\\');
          continue;
        }
        // Before a quote, each pair gives one backslash. Three backslashes then a quote give one
        // backslash and a literal quote. Two give one backslash, and the quote then toggles
        // quoting.
        argument.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          argument.push_back(u'"');
          ++i;
        }
        // An even count leaves the quote to act as one.
        continue;
      }
      if (c == u'"') {
        // Inside quotes, a doubled quote gives one literal quote and quoting stays on.
        if (quoted && i + 1 < end && command_line[i + 1] == u'"') {
          argument.push_back(u'"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument.push_back(c);
      ++i;
    }
  }
}
