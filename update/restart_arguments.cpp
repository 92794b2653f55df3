/*
 * Builds the new instance's command-line tail from the old arguments. It drops each link argument
 * and the value after it, and keeps or removes start-hidden arguments to match the old window.
 * Each kept argument is converted to UTF-16 and quoted.
 */
#include "update/restart_arguments.h"

#include "common/start_arguments.h"
#include "common/utf.h"

namespace {

bool IsStartHidden(const std::string& argument) {
  return argument == kHiddenArgument || argument == kAutostartArgument;
}

}  // namespace

std::wstring QuoteArgument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring BuildRestartArguments(const std::vector<std::string>& arguments, bool window_hidden) {
  std::vector<std::string> kept;
  bool starts_hidden = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // If the link argument is last, skipping moves past the end and the loop stops.
    if (arguments[i] == kLinkArgument) {
      ++i;  // and its link
      continue;
    }
    if (IsStartHidden(arguments[i])) {
      if (!window_hidden) {
        continue;
      }
      starts_hidden = true;
    }
    kept.push_back(arguments[i]);
  }
  if (window_hidden && !starts_hidden) {
    kept.push_back(kHiddenArgument);
  }
  std::wstring tail;
  for (const std::string& argument : kept) {
    if (!tail.empty()) {
      tail += L' ';
    }
    tail += QuoteArgument(ToUtf16(argument));
  }
  return tail;
}
