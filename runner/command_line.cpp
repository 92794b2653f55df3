#include "runner/command_line.h"

#include <windows.h>
// After windows.h, which it relies on.
#include <shellapi.h>

#include <cwchar>

#include "common/start_arguments.h"
#include "common/unique_handle.h"

namespace {

constexpr size_t kMaxArgumentUnits = 32767;
constexpr char kLinkScheme[] = TOVARIN_LINK_SCHEME;

}  // namespace

std::vector<std::string> ReadCommandLineArguments() {
  int count = 0;
  UniqueLocalPtr<wchar_t**> argv(::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::string> arguments;
  if (!argv) {
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.push_back(ArgumentToUtf8(argv.get()[i]));
  }
  return arguments;
}

std::string ArgumentToUtf8(const wchar_t* argument) {
  if (argument == nullptr) {
    return {};
  }
  const int units = static_cast<int>(wcsnlen(argument, kMaxArgumentUnits));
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
