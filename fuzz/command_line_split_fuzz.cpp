// The command-line splitter against the quoting rules it documents: any list
// of arguments, each quoted as those rules require, splits back into exactly
// that list behind a plain program name; and any line at all splits without
// reading past its end, into arguments no longer than the line.
#include <string>
#include <vector>

#include "promise.h"
#include "runner/command_line_split.h"

namespace {

// Quotes one argument so that the documented rules read it back unchanged:
// quoted when empty or holding a blank or a quote; a run of backslashes is
// doubled when a quote (the argument's own, or the closing one) follows it.
std::u16string Quote(const std::u16string& argument) {
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) {
    return argument;
  }
  std::u16string quoted = u"\"";
  size_t backslashes = 0;
  for (const char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      quoted.append(backslashes * 2 + 1, u'\\');
      quoted += u'"';
    } else {
      quoted.append(backslashes, u'\\');
      quoted += c;
    }
    backslashes = 0;
  }
  quoted.append(backslashes * 2, u'\\');
  quoted += u'"';
  return quoted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes a UTF-16 unit; a NUL unit separates the arguments.
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  }

  const std::vector<std::u16string> whole = SplitCommandLine(units);
  for (const std::u16string& piece : whole) {
    PROMISE(piece.size() <= units.size());
  }

  std::vector<std::u16string> arguments;
  size_t start = 0;
  for (;;) {
    const size_t end = units.find(u'\0', start);
    arguments.push_back(units.substr(start, end == std::u16string::npos ? end : end - start));
    if (end == std::u16string::npos) {
      break;
    }
    start = end + 1;
  }
  std::u16string line = u"tovarin.exe";
  for (const std::u16string& argument : arguments) {
    line += u' ';
    line += Quote(argument);
  }
  const std::vector<std::u16string> split = SplitCommandLine(line);
  PROMISE(!split.empty() && split.front() == u"tovarin.exe");
  PROMISE(std::vector<std::u16string>(split.begin() + 1, split.end()) == arguments);
  return 0;
}
