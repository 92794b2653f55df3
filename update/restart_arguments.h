// The command-line tail the installer starts the new version with: the old
// instance's arguments, quoted so that CommandLineToArgvW gives them back.
#ifndef UPDATE_RESTART_ARGUMENTS_H_
#define UPDATE_RESTART_ARGUMENTS_H_

#include <string>
#include <string_view>
#include <vector>

// `argument` as one word of a command line: unchanged when it is not empty
// and holds no blank or quote; otherwise in quotes, with the backslashes
// before a quote (or before the closing quote) doubled and quotes escaped.
std::wstring QuoteArgument(std::wstring_view argument);

// The tail for the new instance, from the old one's UTF-8 arguments (program
// path excluded). Every "--link" and the argument after it are left out: the
// link was delivered, and it may carry a token. The new window shows or hides
// as the old one did: when the old one was hidden "--hidden" is added (unless
// a start-hidden argument is there already); when it was shown, "--hidden"
// and "--autostart" are left out, or the new one would start hidden.
std::wstring BuildRestartArguments(const std::vector<std::string>& arguments, bool window_hidden);

#endif  // UPDATE_RESTART_ARGUMENTS_H_
