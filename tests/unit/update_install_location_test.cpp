// Which folder is the installed copy's: full paths compared as the file system
// compares them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "update/install_location.h"

namespace {

TEST(UpdateInstallLocationTest, TheSameFolderByItsFullPath) {
  struct Case {
    const char* why;
    const wchar_t* running;
    std::optional<std::wstring> installed;
    bool same;
  } cases[] = {
      {"the same text", L"C:\\Apps\\Tovarin", L"C:\\Apps\\Tovarin", true},
      {"letter case", L"C:\\Apps\\Tovarin", L"c:\\APPS\\tovarin", true},
      {"a trailing separator", L"C:\\Apps\\Tovarin", L"C:\\Apps\\Tovarin\\", true},
      {"forward slashes", L"C:\\Apps\\Tovarin", L"C:/Apps/Tovarin", true},
      {"dots", L"C:\\Apps\\Tovarin", L"C:\\Apps\\Other\\..\\.\\Tovarin", true},
      {"a share", L"\\\\server\\apps\\Tovarin", L"\\\\SERVER\\apps\\tovarin\\", true},
      {"a folder beside it", L"C:\\Users\\ann\\Downloads", L"C:\\Apps\\Tovarin", false},
      {"a folder inside it", L"C:\\Apps\\Tovarin\\data", L"C:\\Apps\\Tovarin", false},
      {"a longer name", L"C:\\Apps\\Tovarin2", L"C:\\Apps\\Tovarin", false},
      {"no uninstall entry", L"C:\\Apps\\Tovarin", std::nullopt, false},
      {"an empty location", L"C:\\Apps\\Tovarin", L"", false},
      {"a relative location", L"C:\\Apps\\Tovarin", L"Tovarin", false},
      {"an unknown running folder", L"", L"C:\\Apps\\Tovarin", false},
      {"the root", L"C:\\", L"c:/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsInstalledCopy(c.running, c.installed), c.same);
  }
}

}  // namespace
