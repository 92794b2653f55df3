/*
 * Finds the application's files relative to the executable. It gives the running module's folder,
 * joins relative paths onto a base folder, and tells files from folders by their attributes.
 */
#include "paths.h"

#include <windows.h>

namespace standin {

namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Drive-qualified ("C:...") and rooted ("\..." or "\\server\...") paths do
// not depend on the working directory's folder.
bool IsAbsolute(const std::wstring& path) {
  if (!path.empty() && IsSeparator(path[0])) {
    return true;
  }
  // A colon in second place marks a drive letter, as in "C:data".
  return path.size() >= 2 && path[1] == L':';
}

}  // namespace

std::wstring ExecutableFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  // On truncation GetModuleFileNameW returns the buffer size, so an equal length doubles the
  // buffer and retries: 260 becomes 520.
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return std::wstring();
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  const size_t separator = buffer.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : buffer.substr(0, separator);
}

std::wstring ResolvePath(const std::wstring& base_folder, const std::wstring& path) {
  // An empty base folder, which ExecutableFolder returns on failure, leaves a relative path as is,
  // relative to the working directory.
  if (path.empty() || IsAbsolute(path) || base_folder.empty()) {
    return path;
  }
  return base_folder + L"\\" + path;
}

bool IsExistingFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsExistingFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace standin
