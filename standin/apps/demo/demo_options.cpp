/*
 * Picks the demo's options out of the entry-point arguments and quotes arguments for a new Windows
 * command line. ParseOptions ignores anything it does not recognise, since the host's own
 * arguments sit among them.
 */
#include "demo_options.h"

#include <cstring>

namespace demo {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  Options options;
  for (int i = 0; i < argc; ++i) {
    // A null entry becomes empty and so matches no option.
    const std::string argument = argv[i] == nullptr ? std::string() : argv[i];
    if (argument == kTourOption) {
      options.tour = true;
    } else if (argument == kQuitOnCloseOption) {
      options.quit_on_close = true;
    } else if (StartsWith(argument, kShotsOption)) {
      options.shots_folder = argument.substr(std::strlen(kShotsOption));
    } else if (StartsWith(argument, kDataDirOption)) {
      // Kept whole, prefix included, so it can be passed on as it stands.
      options.data_dirs.push_back(argument);
    }
  }
  return options;
}

std::wstring QuoteArgument(const std::wstring& argument) {
  // Plain arguments pass through unchanged; an empty one still gets quotes so it is not lost.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote, which gets one of its own.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

}  // namespace demo
