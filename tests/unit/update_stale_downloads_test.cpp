// What an updated host removes of earlier runs' downloads and dumps, on the
// real file system: stale and unheld only.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "diagnostics/crash_dumps.h"
#include "update/stale_downloads.h"

namespace {

// The tick count in the name keeps each run's folder apart; a failed CreateDirectoryW records a
// failure but still returns the path.
std::wstring NewTestFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  const DWORD length = ::GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp, length) + name + std::to_wstring(::GetTickCount64());
  EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  return folder;
}

// ASSERT in a void helper returns only from this helper, not from the calling test, so the test
// goes on after a failed write.
void WriteFile(const std::wstring& path) {
  const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file.get(), "x", 1, &written, nullptr));
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// FILETIME counts 100-nanosecond ticks, so Later(0) is now and one day is 864,000,000,000 ticks
// added to the current time.
FILETIME Later(ULONGLONG ticks) {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  // ULARGE_INTEGER joins the two 32-bit halves, so the addition carries from the low half into the
  // high half.
  ULARGE_INTEGER value{{now.dwLowDateTime, now.dwHighDateTime}};
  value.QuadPart += ticks;
  return FILETIME{value.LowPart, value.HighPart};
}

// Subfolders are emptied first, because RemoveDirectoryW removes only empty folders; each failure
// is ignored, so cleanup never fails a test.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  const UniqueFindFile search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (search) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") {
        continue;
      }
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(folder + L"\\" + name);
      } else {
        (void)::DeleteFileW((folder + L"\\" + name).c_str());
      }
    } while (::FindNextFileW(search.get(), &found));
  }
  (void)::RemoveDirectoryW(folder.c_str());
}

TEST(UpdateStaleDownloadsTest, OnlyStaleFoldersThatNoOneHoldsGo) {
  const std::wstring updates = NewTestFolder(L"stale-downloads-");
  const std::wstring applied = updates + L"\\applied";
  const std::wstring cut_off = updates + L"\\cut-off";
  const std::wstring held = updates + L"\\held";
  const std::wstring nested = updates + L"\\nested";
  // One folder for each outcome checked below: finished, cut off, held open and holding only a
  // subfolder.
  for (const std::wstring& folder : {applied, cut_off, held, nested}) {
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  }
  WriteFile(applied + L"\\a1.exe");
  WriteFile(applied + L"\\arguments.txt");
  WriteFile(cut_off + L"\\b2.part");
  WriteFile(held + L"\\c3.exe");
  WriteFile(held + L"\\arguments.txt");
  // `nested` holds a subfolder and no files, and the checks below expect it to stay.
  ASSERT_TRUE(::CreateDirectoryW((nested + L"\\inner").c_str(), nullptr));
  // As another instance keeps its verified installer.
  const UniqueFile holder(::CreateFileW((held + L"\\c3.exe").c_str(), GENERIC_READ | DELETE,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  // Shared for reading only, so while `holder` lives no one else can open this file to write or
  // delete it.
  ASSERT_TRUE(holder);

  // Written just now: nothing is stale.
  EXPECT_EQ(RemoveStaleDownloads(updates, Later(0)), 0u);
  EXPECT_TRUE(Exists(applied + L"\\a1.exe"));
  EXPECT_TRUE(Exists(cut_off + L"\\b2.part"));

  // Two days on.
  EXPECT_EQ(RemoveStaleDownloads(updates, Later(2 * kStaleDownloadAge)), 2u);
  // The count of 2 is the two removed folders, `applied` and `cut_off`, and not the files in them.
  EXPECT_FALSE(Exists(applied));
  EXPECT_FALSE(Exists(cut_off));
  // Held: the whole folder stays, not only the held file.
  EXPECT_TRUE(Exists(held + L"\\c3.exe"));
  EXPECT_TRUE(Exists(held + L"\\arguments.txt"));
  // `nested` also stays, though it is as old as the folders that went.
  EXPECT_TRUE(Exists(nested + L"\\inner"));
  RemoveTree(updates);
}

TEST(UpdateStaleDownloadsTest, OnlyDumpPartsCutOffLongAgoGo) {
  const std::wstring crashes = NewTestFolder(L"stale-dump-parts-");
  // Two unfinished dumps of the same form, a finished .dmp, and a .part whose name is not of that
  // form.
  const std::wstring cut_off = crashes + L"\\tovarin-7-20260105T143012.345Z-42.dmp.part";
  const std::wstring writing = crashes + L"\\tovarin-7-20260105T143013.345Z-43.dmp.part";
  const std::wstring dump = crashes + L"\\tovarin-7-20260105T143012.345Z-41.dmp";
  const std::wstring other = crashes + L"\\notes.part";
  for (const std::wstring& path : {cut_off, writing, dump, other}) {
    WriteFile(path);
  }
  // As a crashing process holds the dump it writes.
  const UniqueFile writer(::CreateFileW(writing.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  // Opened with no sharing at all, so no one else can open this file while `writer` lives.
  ASSERT_TRUE(writer);

  EXPECT_EQ(RemoveStaleDumpParts(crashes, Later(0)), 0u);
  EXPECT_TRUE(Exists(cut_off));
  // Of the four files only `cut_off` is expected to go: `writing` is held open, `dump` is
  // finished, and `other` does not have the dump name form.
  EXPECT_EQ(RemoveStaleDumpParts(crashes, Later(2 * kStaleDumpPartAge)), 1u);
  EXPECT_FALSE(Exists(cut_off));
  EXPECT_TRUE(Exists(writing));
  EXPECT_TRUE(Exists(dump));
  EXPECT_TRUE(Exists(other));
  RemoveTree(crashes);
}

}  // namespace
