/*
 * Finds this executable's path by growing a buffer until the path fits, and upper-cases names by
 * the invariant mapping, refusing any mapping that fails or changes the length.
 */
#include "common/file_names.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace {

// The longest path Windows forms, terminator included.
constexpr size_t kLongestPath = 32768;

}  // namespace

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    // A path that filled the buffer may have been cut.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    // A full buffer at the longest path cannot grow further, so the path is given up.
    if (path.size() == kLongestPath) {
      return {};
    }
    // From MAX_PATH (260) this runs 520, 1040, ... 16640, then 32768 instead of 33280.
    path.resize(std::min(path.size() * 2, kLongestPath));
  }
}

std::optional<std::wstring> UpperCaseAsFileSystem(std::wstring_view name) {
  if (name.empty()) {
    return std::wstring();
  }
  // LCMapStringEx takes int lengths, so longer names are refused.
  if (name.size() > INT_MAX) {
    return std::nullopt;
  }
  const int length = static_cast<int>(name.size());
  std::wstring upper(name.size(), L'\0');
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), length, upper.data(),
                      length, nullptr, nullptr, 0) != length) {
    return std::nullopt;
  }
  return upper;
}
