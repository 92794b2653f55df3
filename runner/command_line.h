// The host's command line: read once, converted to UTF-8, and handed on
// unchanged to the application.
#ifndef RUNNER_COMMAND_LINE_H_
#define RUNNER_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/start_arguments.h"

// The process's arguments without the program path, in order, split by the
// system's documented rules (command_line_split.h) without its shell library.
std::vector<std::string> ReadCommandLineArguments();

// Strict conversion of one argument: empty for null, empty input, or any
// invalid UTF-16 (an unpaired surrogate empties the whole argument). At most
// 32767 UTF-16 units are converted.
std::string ArgumentToUtf8(const wchar_t* argument);

// True when an argument is exactly kAutostartArgument or kHiddenArgument.
bool HasStartHiddenArgument(const std::vector<std::string>& arguments);

// The process's working directory, converted like an argument; empty when it
// cannot be read.
std::string ReadWorkingDirectory();

// The application's own link scheme, as the build sets it.
std::string_view LinkScheme();

// The longest link accepted, in UTF-16 units.
inline constexpr size_t kMaxLinkUnits = 4096;

// Whether a start may go on. Arguments without "--link" always may. With it,
// "--link" must be the one but last argument, once, and the last one a link
// of `scheme` ("scheme:" in any letter case) of at most kMaxLinkUnits UTF-16
// units. The link is registered as `"<exe>" --link "%1"`: a crafted link that
// closes the quotes puts arguments of its own after it, and is refused.
bool IsAcceptedLinkStart(const std::vector<std::string>& arguments, std::string_view scheme);

#endif  // RUNNER_COMMAND_LINE_H_
