// The one lookup of the user's local application-data folder, against the real
// registry of the test's prefix.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/app_data.h"
#include "common/unique_handle.h"

namespace {

// The tests overwrite this per-user value. The fixture's destructor puts it back after each test,
// even one that stopped at a failed ASSERT, so each case starts from the prefix's own setting.
constexpr wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kValue[] = L"Local AppData";

// A registry value as stored: its type and its raw bytes, kept so they can be written back
// unchanged.
struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// RRF_NOEXPAND keeps an expandable string in its unexpanded form. The buffer holds at most 4096
// bytes. Any failure, such as a missing value, gives nullopt, and the destructor then deletes the
// value.
std::optional<StoredValue> ReadStored() {
  StoredValue stored;
  stored.bytes.resize(4096);
  DWORD size = static_cast<DWORD>(stored.bytes.size());
  if (::RegGetValueW(HKEY_CURRENT_USER, kUserShellFolders, kValue, RRF_RT_ANY | RRF_NOEXPAND,
                     &stored.type, stored.bytes.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // On success, size holds the number of bytes written. Trimming to it makes the write-back pass
  // exactly that count.
  stored.bytes.resize(size);
  return stored;
}

// The byte count includes the terminating null. For L"Local" it is (5 + 1) * 2 = 12. A failed
// ASSERT here returns only from Store, so the calling loop goes on.
void Store(DWORD type, const std::wstring& text) {
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, kValue, type, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// ExpandEnvironmentStringsW returns a count that includes the terminator, hence length - 1. A zero
// (failure) or a count over MAX_PATH (buffer too small) gives an empty string.
std::wstring Expanded(const wchar_t* text) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = ::ExpandEnvironmentStringsW(text, buffer, MAX_PATH);
  return length > 0 && length <= MAX_PATH ? std::wstring(buffer, length - 1) : std::wstring();
}

// The fixture snapshots the value and the LOCALAPPDATA variable before the test body runs and
// restores both afterwards.
class CommonAppDataTest : public ::testing::Test {
 protected:
  // Members are set up in declaration order, so saved_ and then saved_variable_ are both read
  // before the body changes anything.
  CommonAppDataTest() : saved_(ReadStored()) {}
  ~CommonAppDataTest() override {
    if (saved_) {
      (void)::RegSetKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, kValue, saved_->type,
                              saved_->bytes.data(), static_cast<DWORD>(saved_->bytes.size()));
    } else {
      (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, kValue);
    }
    (void)::SetEnvironmentVariableW(L"LOCALAPPDATA", saved_variable_.c_str());
  }

  const std::optional<StoredValue> saved_;
  // The destructor writes this back with SetEnvironmentVariableW, undoing the share set at the
  // variable below.
  const std::wstring saved_variable_ = Expanded(L"%LOCALAPPDATA%");
};

// The folder the uninstaller (and the shell) names, whatever the variable says:
// a parent process may set it to a share.
TEST_F(CommonAppDataTest, TheShellsFolderNotTheVariable) {
  // known owns the string the shell allocates, and put() hands out its slot for the call to fill.
  UniqueCoTaskMemPtr<wchar_t*> known;
  ASSERT_TRUE(SUCCEEDED(
      ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, known.put())));
  // The shell's answer is taken first, then the variable is pointed elsewhere. Any agreement below
  // therefore shows the lookup ignores the variable.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", L"\\\\server\\share\\elsewhere"));
  EXPECT_EQ(LocalAppDataFolder(), std::wstring(known.get()));
  EXPECT_EQ(ProductDataFolder(), std::wstring(known.get()) + L"\\Tovarin");
}

TEST_F(CommonAppDataTest, TheUserShellFoldersValueExpanded) {
  // Each case gives a registry type, the text stored under it, and the folder expected back. A
  // trailing backslash is expected to be dropped.
  struct Case {
    const char* why;
    DWORD type;
    std::wstring stored;
    std::wstring folder;
  } cases[] = {
      {"expanded", REG_EXPAND_SZ, L"%USERPROFILE%\\Moved Data",
       Expanded(L"%USERPROFILE%") + L"\\Moved Data"},
      {"plain text", REG_SZ, L"D:\\Data\\Local", L"D:\\Data\\Local"},
      {"a trailing separator", REG_SZ, L"D:\\Data\\Local\\", L"D:\\Data\\Local"},
      {"a share", REG_SZ, L"\\\\server\\profiles\\ann", L"\\\\server\\profiles\\ann"},
  };
  // Each case overwrites the same value, and SCOPED_TRACE tags any failure with its why.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Store(c.type, c.stored);
    EXPECT_EQ(LocalAppDataFolder(), c.folder);
  }
  // A relative value names no folder: the shell's older key answers instead.
  Store(REG_SZ, L"Local");
  // The buffer size is passed in bytes: MAX_PATH wide characters.
  wchar_t older[MAX_PATH] = {};
  DWORD size = sizeof(older);
  const bool has_older =
      ::RegGetValueW(HKEY_CURRENT_USER,
                     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                     kValue, RRF_RT_REG_SZ, nullptr, older, &size) == ERROR_SUCCESS;
  // When the older key holds no value, the lookup is expected to give an empty string.
  EXPECT_EQ(LocalAppDataFolder(), has_older ? std::wstring(older) : std::wstring());
}

}  // namespace
