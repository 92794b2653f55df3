// The host's command line: read once, converted to UTF-8, and handed on
// unchanged to the application.
#ifndef RUNNER_COMMAND_LINE_H_
#define RUNNER_COMMAND_LINE_H_

#include <string>
#include <vector>

// The process's arguments without the program path, in order. Empty when the
// command line cannot be split.
std::vector<std::string> ReadCommandLineArguments();

// Strict conversion of one argument: empty for null, empty input, or any
// invalid UTF-16 (an unpaired surrogate empties the whole argument). At most
// 32767 UTF-16 units are converted.
std::string ArgumentToUtf8(const wchar_t* argument);

// True when an argument is exactly "--autostart" or "--hidden".
bool HasStartHiddenArgument(const std::vector<std::string>& arguments);

#endif  // RUNNER_COMMAND_LINE_H_
