/*
 * Reads the process's command line and working directory through the Windows API and returns them
 * as UTF-8 strings. SplitCommandLine splits the line, the program's name is dropped, and each
 * remaining piece goes through ArgumentToUtf8. ReadWorkingDirectory reuses the same conversion.
 */
#include "runner/command_line.h"

#include <windows.h>

#include <cwchar>

#include "common/start_arguments.h"
#include "runner/command_line_split.h"

namespace {

constexpr size_t kMaxArgumentUnits = 32767;
constexpr char kLinkScheme[] = TOVARIN_LINK_SCHEME;

}  // namespace

std::vector<std::string> ReadCommandLineArguments() {
  const wchar_t* line = ::GetCommandLineW();
  // wchar_t is UTF-16 here; the splitter works on char16_t anywhere.
  const std::u16string text(line, line + wcslen(line));
  const std::vector<std::u16string> split = SplitCommandLine(text);
  std::vector<std::string> arguments;
  // SplitCommandLine always returns at least the program's name, so size() - 1 cannot wrap.
  arguments.reserve(split.size() - 1);
  for (size_t i = 1; i < split.size(); ++i) {
    const std::wstring argument(split[i].begin(), split[i].end());
    arguments.push_back(ArgumentToUtf8(argument.c_str()));
  }
  return arguments;
}

std::string ArgumentToUtf8(const wchar_t* argument) {
  if (argument == nullptr) {
    return {};
  }
  // Counts up to the first NUL, capped at 32767 units. The explicit count keeps the terminator out
  // of the output.
  const int units = static_cast<int>(wcsnlen(argument, kMaxArgumentUnits));
  // This first call only measures. WC_ERR_INVALID_CHARS makes it return 0 on an unpaired
  // surrogate, and an empty argument also gives 0, so both come back empty.
  const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, units, nullptr,
                                           0, nullptr, nullptr);
  if (length == 0) {
    return {};
  }
  std::string utf8(static_cast<size_t>(length), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, units, utf8.data(), length,
                            nullptr, nullptr) == 0) {
    return {};
  }
  return utf8;
}

bool HasStartHiddenArgument(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == kAutostartArgument || argument == kHiddenArgument) {
      return true;
    }
  }
  return false;
}

std::string ReadWorkingDirectory() {
  std::wstring directory(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
    if (length == 0) {
      return {};
    }
    // On success the count leaves out the terminator, so it is below the buffer size. A 300-unit
    // path first returns 301, and the retry returns 300.
    if (length < directory.size()) {
      directory.resize(length);
      return ArgumentToUtf8(directory.c_str());
    }
    // Too small: `length` is the size needed, terminator included.
    directory.resize(length);
  }
}

std::string_view LinkScheme() {
  return kLinkScheme;
}
