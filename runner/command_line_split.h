// Splitting a Windows command line into its arguments, by the rules the system's own splitter
// documents, without the shell library that holds it (a second start would map that library
// for nothing else). Pure: no system calls, and UTF-16 text in char16_t on every platform.
//
// The first argument is the program's name, by the system splitter's own rule: when the line
// starts with a quote, the name runs to the next quote (both dropped) and the next argument starts
// right after it; otherwise it runs to the first blank, quotes and all. Backslashes are plain in
// it. (The C runtime's rule differs: it lets quotes group blanks anywhere in the name.) Every
// later argument:
//   - arguments are separated by blanks: spaces and tabs, any number of them;
//   - a quote starts or ends a quoted part, in which blanks belong to the argument; quoted parts
//     may sit inside an argument (a"b c"d is one argument, ab cd); the quotes are dropped;
//   - inside a quoted part, two quotes in a row give one literal quote and the part goes on;
//   - 2n backslashes before a quote give n backslashes, and the quote acts as above;
//     2n+1 backslashes before a quote give n backslashes and a literal quote;
//     backslashes not before a quote are literal;
//   - "" gives an empty argument; a quoted part still open at the end ends with the text;
//   - blanks at the end give no argument.
#ifndef RUNNER_COMMAND_LINE_SPLIT_H_
#define RUNNER_COMMAND_LINE_SPLIT_H_

#include <string>
#include <string_view>
#include <vector>

// The program's name first (possibly empty), then the arguments, in order.
std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line);

#endif  // RUNNER_COMMAND_LINE_SPLIT_H_
