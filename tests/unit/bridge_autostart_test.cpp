// "setAutostart" and "getAutostart" against the real registry of the test's prefix.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/autostart.h"
#include "bridge_test_support.h"
#include "common/file_names.h"
#include "encodable_literals.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::Reply;
using flutter::EncodableValue;

// The per-user Run key below HKEY_CURRENT_USER. setAutostart is expected to write, replace or
// delete the value named kValueName here, and nowhere else.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The one value name used under both kRunKey and kApprovedKey, so each key's ReadStored and
// WriteStored address the same entry.
constexpr wchar_t kValueName[] = L"Kestrane VPN";

// A registry value as raw type and bytes, so comparisons catch a wrong type or a missing or extra
// terminator that a string comparison would hide.
struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Holds the user's switch for the same value name. The tests write it directly and check that the
// host only ever reads it.
constexpr wchar_t kApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Uses the two-call pattern: first query the size with no buffer, then read into a buffer of that
// size. RRF_RT_ANY accepts every type and RRF_NOEXPAND keeps expandable strings as stored. Any
// failure, including an absent value, gives nullopt.
std::optional<StoredValue> ReadStored(const wchar_t* key) {
  DWORD size = 0;
  StoredValue value;
  if (::RegGetValueW(HKEY_CURRENT_USER, key, kValueName, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Gives the second call room for the size the first one reported.
  value.data.resize(size);
  if (::RegGetValueW(HKEY_CURRENT_USER, key, kValueName, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     value.data.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Trims to the byte count the second call actually wrote.
  value.data.resize(size);
  return value;
}

// nullopt means "absent": the value is deleted and the result ignored, so deleting a value that
// does not exist is fine. Otherwise the exact type and bytes are written. The ASSERT returns only
// from this helper.
void WriteStored(const wchar_t* key, const std::optional<StoredValue>& value) {
  if (!value) {
    (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, kValueName);
    return;
  }
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, kValueName, value->type, value->data.data(),
                              static_cast<DWORD>(value->data.size())),
            ERROR_SUCCESS);
}

std::optional<StoredValue> ReadRunValue() {
  return ReadStored(kRunKey);
}

void WriteRunValue(const std::optional<StoredValue>& value) {
  WriteStored(kRunKey, value);
}

// REG_SZ data exactly as the host must write it: the text and one NUL.
StoredValue StringValue(const std::wstring& text) {
  StoredValue value{REG_SZ, {}};
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  value.data.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
  return value;
}

// Needed for EXPECT_EQ on StoredValue and on optional<StoredValue>. Both type and bytes must
// match.
bool operator==(const StoredValue& a, const StoredValue& b) {
  return a.type == b.type && a.data == b.data;
}

// gtest finds this by argument-dependent lookup when it prints a failed comparison. It shows only
// the type and the length, not the bytes.
void PrintTo(const StoredValue& value, std::ostream* out) {
  *out << "type " << value.type << ", " << value.data.size() << " bytes";
}

// Leaves the user's own values, if any, as they were found.
class BridgeAutostartTest : public BridgeTest {
 protected:
  // Both values are taken before the test body runs. They are written back in the destructor,
  // where an absent snapshot deletes whatever the test left.
  BridgeAutostartTest() : saved_run_(ReadRunValue()), saved_approval_(ReadStored(kApprovedKey)) {}
  ~BridgeAutostartTest() override {
    WriteRunValue(saved_run_);
    WriteStored(kApprovedKey, saved_approval_);
  }

 private:
  // nullopt when the user had no Run value, so restoring it deletes the value.
  std::optional<StoredValue> saved_run_;
  std::optional<StoredValue> saved_approval_;
};

// The user's switch as Task Manager writes it: the state byte, then the time
// of the change.
StoredValue Approval(std::vector<BYTE> bytes, DWORD type = REG_BINARY) {
  return StoredValue{type, std::move(bytes)};
}

// Sixteen bytes: the state byte first, then fifteen fixed bytes that are the same for every case,
// so only the state differs.
std::vector<BYTE> Switched(BYTE state) {
  return {state, 0, 0, 0, 0, 0, 0, 0, 0x4c, 0x3a, 0x1b, 0x2e, 0x77, 0x6d, 0xdb, 0x01};
}

// before is what the Run key holds ahead of the call (none means absent). after is what it must
// hold afterwards.
struct AutostartCase {
  const char* name;
  std::optional<std::wstring> before;
  test_support::Map arguments;
  std::optional<std::wstring> after;
};

// Only an exact bool true together with a non-empty string command writes the value; every other
// shape leaves the value absent, even when one was stored before. Every call still answers success
// with null.
TEST_F(BridgeAutostartTest, RunValueFollowsEveryCall) {
  // The same path as quoted_utf16, in UTF-8 as the channel carries it. The stored REG_SZ must be
  // its UTF-16 form with the quotes and spaces intact.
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
    // Seeds the Run key for this case, deleting the value when before is none.
    WriteRunValue(c.before ? std::optional<StoredValue>(StringValue(*c.before)) : std::nullopt);

    const Outcome outcome = Call("setAutostart", EncodableValue(c.arguments));

    // ASSERT, so that a missing or doubled reply stops the case before its reply is read.
    ASSERT_EQ(outcome.reply_count, 1u);
    EXPECT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
    EXPECT_TRUE(outcome.reply.value.IsNull());
    const std::optional<StoredValue> stored = ReadRunValue();
    if (c.after) {
      ASSERT_TRUE(stored.has_value());
      // Compared against StringValue, so the stored value must be REG_SZ with exactly one
      // terminating NUL.
      EXPECT_EQ(*stored, StringValue(*c.after));
    } else {
      EXPECT_FALSE(stored.has_value());
    }
  }
}

struct ApprovalCase {
  const char* name;
  std::optional<StoredValue> approval;
  bool approved;
};

// Each case runs with the Run value present and absent, which shows that "approved" does not
// depend on "enabled". The expectations: 0x02 and 0x06 count as allowed and 0x03 and 0x07 as off,
// whatever bytes follow. Empty data, a REG_DWORD, a REG_SZ and no value at all count as allowed.
TEST_F(BridgeAutostartTest, GetAutostartReadsTheUsersSwitchByItsFirstByte) {
  // On Windows' little-endian layout the first of these four bytes is 0x03. The case therefore
  // shows that a REG_DWORD is not read as a switch, even though its first byte matches "off".
  const DWORD three = 3;
  const auto* three_bytes = reinterpret_cast<const BYTE*>(&three);
  const ApprovalCase cases[] = {
      {"no switch", std::nullopt, true},
      {"allowed (02)", Approval(Switched(0x02)), true},
      {"allowed (06)", Approval(Switched(0x06)), true},
      {"switched off (03)", Approval(Switched(0x03)), false},
      {"switched off (07)", Approval(Switched(0x07)), false},
      {"off, the first byte alone", Approval({0x03}), false},
      {"allowed, longer than usual", Approval(std::vector<BYTE>(40, 0x02)), true},
      {"off, longer than usual", Approval(std::vector<BYTE>(40, 0x03)), false},
      {"empty", Approval({}), true},
      {"a number, not bytes", Approval({three_bytes, three_bytes + 4}, REG_DWORD), true},
      {"text, not bytes", Approval({'3', 0}, REG_SZ), true},
  };
  const std::wstring command = L"C:\\Kestrane\\kestrane.exe --autostart";
  for (const bool enabled : {true, false}) {
    for (const ApprovalCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (enabled ? ", enabled" : ", disabled"));
      WriteRunValue(enabled ? std::optional<StoredValue>(StringValue(command)) : std::nullopt);
      WriteStored(kApprovedKey, c.approval);

      const Outcome outcome = Call("getAutostart");

      ASSERT_EQ(outcome.reply_count, 1u);
      ASSERT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
      // "ours" is false because this command's program is not the test executable. "command" is
      // null when no Run value exists.
      const test_support::Map expected = {
          {"enabled", enabled},
          {"command",
           enabled ? EncodableValue("C:\\Kestrane\\kestrane.exe --autostart") : EncodableValue()},
          {"ours", false},
          {"approved", c.approved}};
      EXPECT_EQ(outcome.reply.value, EncodableValue(expected));
      // The host must not touch the switch: it comes back byte for byte, or is still absent.
      EXPECT_EQ(ReadStored(kApprovedKey), c.approval) << "read, never written";
    }
  }
}

// The switch stays off across writes, a replaced command and a disable, and getAutostart keeps
// reporting approved as false after each call.
TEST_F(BridgeAutostartTest, SetAutostartLeavesTheUsersSwitchAsItIs) {
  const StoredValue off = Approval(Switched(0x03));
  WriteStored(kApprovedKey, off);
  const test_support::Map calls[] = {
      {{"enabled", true}, {"command", "C:\\Kestrane\\kestrane.exe"}},
      {{"enabled", true}, {"command", "D:\\other.exe"}},
      {{"enabled", false}},
  };
  for (const test_support::Map& arguments : calls) {
    ASSERT_EQ(Call("setAutostart", EncodableValue(arguments)).reply.kind, Reply::Kind::kSuccess);
    EXPECT_EQ(ReadStored(kApprovedKey), std::optional<StoredValue>(off));
    const Outcome state = Call("getAutostart");
    // std::get throws if the reply is not a map, which fails the test.
    EXPECT_EQ(std::get<flutter::EncodableMap>(state.reply.value).at(EncodableValue("approved")),
              EncodableValue(false));
  }
  // Without a switch of the user's, none is made.
  WriteStored(kApprovedKey, std::nullopt);
  ASSERT_EQ(Call("setAutostart",
                 EncodableValue(test_support::Map{{"enabled", true}, {"command", "C:\\k.exe"}}))
                .reply.kind,
            Reply::Kind::kSuccess);
  EXPECT_EQ(ReadStored(kApprovedKey), std::nullopt);
}

// "ours" holds only when the command's program, quoted or unquoted, is this executable. Letter
// case may differ, as the file system's upper-casing allows. A longer path that merely begins with
// this one, or this path given as an argument, does not count.
TEST_F(BridgeAutostartTest, OursWhenTheCommandsProgramIsThisExecutable) {
  const std::wstring self = ExecutablePath();
  ASSERT_FALSE(self.empty());
  struct Case {
    const char* name;
    StoredValue run;
    bool ours;
  };
  const Case cases[] = {
      {"quoted, with arguments", StringValue(L"\"" + self + L"\" --autostart"), true},
      {"unquoted", StringValue(self), true},
      {"other letters", StringValue(L"\"" + UpperCaseAsFileSystem(self).value() + L"\""), true},
      {"another program", StringValue(L"\"C:\\Other\\tovarin.exe\" --autostart"), false},
      {"this path as the start of a longer one", StringValue(L"\"" + self + L".old\""), false},
      {"this path as an argument", StringValue(L"C:\\launch.exe \"" + self + L"\""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRunValue(c.run);
    const Outcome outcome = Call("getAutostart");
    ASSERT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
    EXPECT_EQ(std::get<flutter::EncodableMap>(outcome.reply.value).at(EncodableValue("ours")),
              EncodableValue(c.ours));
  }
}

// Points HKEY_CURRENT_USER at an empty scratch key for this process, so a
// user without a Run key can be imitated without touching the real one.
class ScratchCurrentUser {
 public:
  // Creates the scratch key under the real HKEY_CURRENT_USER, then maps this process's
  // HKEY_CURRENT_USER onto it. If either step fails, overridden_ stays false and active() reports
  // false.
  ScratchCurrentUser() {
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kScratchPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, scratch_.put(), nullptr) != ERROR_SUCCESS) {
      return;
    }
    overridden_ = ::RegOverridePredefKey(HKEY_CURRENT_USER, scratch_.get()) == ERROR_SUCCESS;
  }
  // The override is undone first, because kScratchPath must be resolved under the real tree again.
  // The handle is closed before the deletes, and the deletes ignore failure.
  ~ScratchCurrentUser() {
    if (overridden_) {
      (void)::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    }
    scratch_.reset();
    (void)::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchPath);
    (void)::RegDeleteKeyW(HKEY_CURRENT_USER, kScratchPath);
  }
  // Not copyable: a copy's destructor would undo the override and delete the key a second time.
  ScratchCurrentUser(const ScratchCurrentUser&) = delete;
  ScratchCurrentUser& operator=(const ScratchCurrentUser&) = delete;

  // True when the override took effect: the real tree is out of sight.
  bool active() const {
    // Under the empty scratch key "Software" does not exist, whereas a real user tree has it. Not
    // finding it proves the redirection is in effect.
    UniqueHKey software;
    return overridden_ && ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ,
                                          software.put()) == ERROR_FILE_NOT_FOUND;
  }

 private:
  static constexpr wchar_t kScratchPath[] = L"Software\\Tovarin tests";
  UniqueHKey scratch_;
  bool overridden_ = false;
};

// Run directly against SetAutostart. With HKEY_CURRENT_USER redirected to an empty key, enabling
// must create neither the Run key nor any key on the way to it.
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
