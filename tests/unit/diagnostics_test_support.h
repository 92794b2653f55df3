// What the log and crash-dump tests share: a file's bytes and the lines of a log.
#ifndef TESTS_UNIT_DIAGNOSTICS_TEST_SUPPORT_H_
#define TESTS_UNIT_DIAGNOSTICS_TEST_SUPPORT_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace diagnostics_test {

// The whole file, read with sharing as a second process would; empty when it is missing.
inline std::string ReadFileText(const std::wstring& path) {
  const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text;
  if (!file) {
    return text;
  }
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  return text;
}

inline bool FileExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The lines of a log file without their "\r\n"; fails the test when the file ends inside one.
inline std::vector<std::string> ReadLogLines(const std::wstring& path) {
  const std::string text = ReadFileText(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "the file ends inside a line";
  return lines;
}

}  // namespace diagnostics_test

#endif  // TESTS_UNIT_DIAGNOSTICS_TEST_SUPPORT_H_
