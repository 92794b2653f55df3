// The newest accepted publication time, in the real registry of the test's
// prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "update/accepted_manifests.h"

namespace {

// The result is ignored because the value may already be absent; this runs before each case and
// again when the fixture ends.
void DeleteStored() {
  (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUpdatesKeyPath, kAcceptedPublishedValue);
}

// Any type and any bytes can be written, so a test can store values of the wrong type or shape.
// ASSERT is allowed here because the function returns void.
void StoreRaw(DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kUpdatesKeyPath, kAcceptedPublishedValue, type,
                              data, size),
            ERROR_SUCCESS);
}

void StoreText(const std::wstring& text) {
  // The size counts the terminating null: a 20-character time is stored as 42 bytes.
  StoreRaw(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The exact bytes stored, as the registry gives them back.
std::optional<std::wstring> StoredText() {
  // A value longer than 64 characters makes RegGetValueW fail, and that gives nullopt.
  wchar_t text[64] = {};
  DWORD size = sizeof(text);
  DWORD type = 0;
  // RRF_RT_ANY accepts every type, so the type is checked here, and anything but REG_SZ gives
  // nullopt.
  if (::RegGetValueW(HKEY_CURRENT_USER, kUpdatesKeyPath, kAcceptedPublishedValue, RRF_RT_ANY, &type,
                     text, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  // The size comes back in bytes with the null included: 42 bytes give 21 characters, and dropping
  // the null leaves 20.
  return std::wstring(text, size / sizeof(wchar_t) - 1);
}

class UpdateAcceptedManifestsTest : public ::testing::Test {
 protected:
  // Deleting the value on teardown keeps it from leaking into the next test.
  ~UpdateAcceptedManifestsTest() override { DeleteStored(); }
};

// The return value tells whether the input was taken as a time, not whether it replaced anything:
// an earlier time returns true yet keeps the stored one. A stored value that is not a time is
// replaced by any valid time, and a bare date is refused.
TEST_F(UpdateAcceptedManifestsTest, OnlyALaterTimeReplacesTheStoredOne) {
  struct Case {
    const char* why;
    std::optional<std::wstring> before;
    std::string recorded;
    bool written;
    std::optional<std::wstring> after;
  } cases[] = {
      {"first", std::nullopt, "2025-01-05T10:00:00Z", true, L"2025-01-05T10:00:00Z"},
      {"later", L"2025-01-05T10:00:00Z", "2025-01-05T10:00:01Z", true, L"2025-01-05T10:00:01Z"},
      {"the same", L"2025-01-05T10:00:00Z", "2025-01-05T10:00:00Z", true, L"2025-01-05T10:00:00Z"},
      {"earlier: kept", L"2025-01-05T10:00:00Z", "2024-12-31T23:59:59Z", true,
       L"2025-01-05T10:00:00Z"},
      {"over a value that is not a time", L"garbage", "2020-01-01T00:00:00Z", true,
       L"2020-01-01T00:00:00Z"},
      {"not a time: refused", L"2025-01-05T10:00:00Z", "2025-01-05", false,
       L"2025-01-05T10:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DeleteStored();
    if (c.before) {
      StoreText(*c.before);
    }
    EXPECT_EQ(RecordAcceptedPublished(c.recorded), c.written);
    EXPECT_EQ(StoredText(), c.after);
  }
}

// GetSystemTime gives UTC. Fixed-width times order correctly as strings, so these string
// comparisons compare instants. A time far ahead is stored clamped between the bound read before
// and the bound read after.
TEST_F(UpdateAcceptedManifestsTest, NothingLaterThanTomorrowIsRecorded) {
  DeleteStored();
  SYSTEMTIME now;
  ::GetSystemTime(&now);
  // Sixteen characters hold "YYYY-MM-DD" and its null.
  char today[16];
  (void)std::snprintf(today, sizeof(today), "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  const std::string before = LatestRecordablePublished();
  // Tomorrow by this clock.
  EXPECT_GT(before, std::string(today) + "T23:59:59Z");
  ASSERT_TRUE(RecordAcceptedPublished("9999-12-31T23:59:59Z"));
  const std::optional<std::string> stored = ReadAcceptedPublished();
  ASSERT_TRUE(stored.has_value());
  EXPECT_GE(*stored, before);
  // The bound is read again because the clock may have moved on since it was first read.
  EXPECT_LE(*stored, LatestRecordablePublished());
  EXPECT_LT(*stored, "9999");
  // A time in the past is stored as it is.
  DeleteStored();
  ASSERT_TRUE(RecordAcceptedPublished("2020-01-01T00:00:00Z"));
  EXPECT_EQ(StoredText(), L"2020-01-01T00:00:00Z");
}

// Only a REG_SZ holding a complete time is read back. A missing Z, trailing characters, an empty
// string and 200 characters all give nullopt.
TEST_F(UpdateAcceptedManifestsTest, OnlyAStoredTimeIsRead) {
  DeleteStored();
  EXPECT_EQ(ReadAcceptedPublished(), std::nullopt);
  StoreText(L"2025-01-05T10:00:00Z");
  EXPECT_EQ(ReadAcceptedPublished(), "2025-01-05T10:00:00Z");
  for (const std::wstring& text :
       {std::wstring(L"2025-01-05T10:00:00"), std::wstring(L"2025-01-05T10:00:00Z \u00e9"),
        std::wstring(L""), std::wstring(200, L'9')}) {
    StoreText(text);
    // The length is printed to tell the failing case, since a wide string does not print here.
    EXPECT_EQ(ReadAcceptedPublished(), std::nullopt) << text.size();
  }
  const DWORD number = 20250105;
  StoreRaw(REG_DWORD, &number, sizeof(number));
  EXPECT_EQ(ReadAcceptedPublished(), std::nullopt);
  // The same text stored as REG_EXPAND_SZ is still refused, so the type must be exactly REG_SZ.
  const std::wstring expandable = L"2025-01-05T10:00:00Z";
  StoreRaw(REG_EXPAND_SZ, expandable.c_str(),
           static_cast<DWORD>((expandable.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(ReadAcceptedPublished(), std::nullopt);
}

}  // namespace
