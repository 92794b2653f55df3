// "setAutostart" against the real registry of the test's prefix.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/autostart.h"
#include "bridge_test_support.h"
#include "encodable_literals.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::Reply;
using flutter::EncodableValue;

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Kestrane VPN";

struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

std::optional<StoredValue> ReadRunValue() {
  DWORD size = 0;
  StoredValue value;
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size);
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     value.data.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size);
  return value;
}

void WriteRunValue(const std::optional<StoredValue>& value) {
  if (!value) {
    (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName);
    return;
  }
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName, value->type,
                              value->data.data(), static_cast<DWORD>(value->data.size())),
            ERROR_SUCCESS);
}

// REG_SZ data exactly as the host must write it: the text and one NUL.
StoredValue StringValue(const std::wstring& text) {
  StoredValue value{REG_SZ, {}};
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  value.data.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
  return value;
}

bool operator==(const StoredValue& a, const StoredValue& b) {
  return a.type == b.type && a.data == b.data;
}

void PrintTo(const StoredValue& value, std::ostream* out) {
  *out << "type " << value.type << ", " << value.data.size() << " bytes";
}

// Leaves the user's own value, if any, as it was found.
class BridgeAutostartTest : public BridgeTest {
 protected:
  BridgeAutostartTest() : saved_(ReadRunValue()) {}
  ~BridgeAutostartTest() override { WriteRunValue(saved_); }

 private:
  std::optional<StoredValue> saved_;
};

struct AutostartCase {
  const char* name;
  std::optional<std::wstring> before;
  test_support::Map arguments;
  std::optional<std::wstring> after;
};

TEST_F(BridgeAutostartTest, RunValueFollowsEveryCall) {
  const std::string quoted =
      "\"C:\\Program Files\\Kestrane \xD0\x92\xD0\x9F\xD0\x9D\\kestrane.exe\" --autostart";
  const std::wstring quoted_utf16 =
      L"\"C:\\Program Files\\Kestrane \u0412\u041f\u041d\\kestrane.exe\" --autostart";
  const AutostartCase cases[] = {
      {"written when absent",
       std::nullopt,
       {{"enabled", true}, {"command", "C:\\Kestrane\\kestrane.exe"}},
       L"C:\\Kestrane\\kestrane.exe"},
      {"same command again",
       L"C:\\Kestrane\\kestrane.exe",
       {{"enabled", true}, {"command", "C:\\Kestrane\\kestrane.exe"}},
       L"C:\\Kestrane\\kestrane.exe"},
      {"replaced",
       L"C:\\old.exe",
       {{"enabled", true}, {"command", "D:\\new.exe -x"}},
       L"D:\\new.exe -x"},
      {"quotes, spaces and non-ASCII kept",
       std::nullopt,
       {{"enabled", true}, {"command", EncodableValue(quoted)}},
       quoted_utf16},
      {"disabled", L"C:\\old.exe", {{"enabled", false}, {"command", "C:\\old.exe"}}, std::nullopt},
      {"disabled with nothing stored", std::nullopt, {{"enabled", false}}, std::nullopt},
      {"enabled without command", L"C:\\old.exe", {{"enabled", true}}, std::nullopt},
      {"enabled with empty command",
       L"C:\\old.exe",
       {{"enabled", true}, {"command", ""}},
       std::nullopt},
      {"command not a string",
       L"C:\\old.exe",
       {{"enabled", true}, {"command", int32_t{5}}},
       std::nullopt},
      {"enabled given as the integer 1",
       L"C:\\old.exe",
       {{"enabled", int32_t{1}}, {"command", "C:\\old.exe"}},
       std::nullopt},
      {"empty map", L"C:\\old.exe", {}, std::nullopt},
  };
  for (const AutostartCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRunValue(c.before ? std::optional<StoredValue>(StringValue(*c.before)) : std::nullopt);

    const Outcome outcome = Call("setAutostart", EncodableValue(c.arguments));

    ASSERT_EQ(outcome.reply_count, 1u);
    EXPECT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
    EXPECT_TRUE(outcome.reply.value.IsNull());
    const std::optional<StoredValue> stored = ReadRunValue();
    if (c.after) {
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(*stored, StringValue(*c.after));
    } else {
      EXPECT_FALSE(stored.has_value());
    }
  }
}

// Points HKEY_CURRENT_USER at an empty scratch key for this process, so a
// user without a Run key can be imitated without touching the real one.
class ScratchCurrentUser {
 public:
  ScratchCurrentUser() {
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kScratchPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, scratch_.put(), nullptr) != ERROR_SUCCESS) {
      return;
    }
    overridden_ = ::RegOverridePredefKey(HKEY_CURRENT_USER, scratch_.get()) == ERROR_SUCCESS;
  }
  ~ScratchCurrentUser() {
    if (overridden_) {
      (void)::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    }
    scratch_.reset();
    (void)::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchPath);
    (void)::RegDeleteKeyW(HKEY_CURRENT_USER, kScratchPath);
  }
  ScratchCurrentUser(const ScratchCurrentUser&) = delete;
  ScratchCurrentUser& operator=(const ScratchCurrentUser&) = delete;

  // True when the override took effect: the real tree is out of sight.
  bool active() const {
    UniqueHKey software;
    return overridden_ && ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ,
                                          software.put()) == ERROR_FILE_NOT_FOUND;
  }

 private:
  static constexpr wchar_t kScratchPath[] = L"Software\\Tovarin tests";
  UniqueHKey scratch_;
  bool overridden_ = false;
};

TEST_F(BridgeAutostartTest, MissingRunKeyIsNotCreated) {
  ScratchCurrentUser empty_user;
  if (!empty_user.active()) {
    GTEST_SKIP() << "HKEY_CURRENT_USER cannot be redirected here";
  }

  SetAutostart(true, L"C:\\Kestrane\\kestrane.exe");

  UniqueHKey run;
  EXPECT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, run.put()),
            ERROR_FILE_NOT_FOUND);
  UniqueHKey software;
  EXPECT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, software.put()),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
