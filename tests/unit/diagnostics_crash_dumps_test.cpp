// The crash folder: dump names, which dumps are kept, an instance's list, the unreported crash
// given once across starts, and the name and exit code of each kind of crash.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/crash_dumps.h"
#include "diagnostics/crash_kind.h"
#include "tray_test_support.h"

namespace {

using tray_test::TempFolder;
using tray_test::WriteFileBytes;

// Value-initialisation leaves every field not set here, such as wDayOfWeek, at zero.
SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  time.wMilliseconds = ms;
  return time;
}

// The four bytes are only filler. The tests below look at file names and whether files exist.
void Touch(const TempFolder& folder, const std::wstring& name) {
  WriteFileBytes(folder / name, {'M', 'D', 'M', 'P'});
}

TEST(DiagnosticsCrashDumpsTest, NamesADumpByInstanceTimeAndProcess) {
  // The time is written compactly with the milliseconds padded to three digits: 14:03:09 and 45 ms
  // become 140309.045Z. Parsing gives back the instance id and the time with its separators.
  const std::wstring name = CrashDumpName(2147483647, Utc(2026, 1, 5, 14, 3, 9, 45), 4242);
  EXPECT_EQ(name, L"tovarin-2147483647-20260105T140309.045Z-4242.dmp");
  const std::optional<CrashDumpNameParts> parts = ParseCrashDumpName(name);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->instance_id, 2147483647u);
  EXPECT_EQ(parts->time, "2026-01-05T14:03:09.045Z");
}

TEST(DiagnosticsCrashDumpsTest, TakesNoOtherNameForADump) {
  // Each name breaks one rule. They include a suffix after .dmp, an empty process or instance id,
  // a five-digit time, a blank for T, a missing Z, a letter or twenty digits in the instance id, a
  // capital letter, and names of other forms.
  for (const wchar_t* name : {
           L"tovarin-7-20260105T140309.045Z-42.dmp.part",
           L"tovarin-7-20260105T140309.045Z-42.dmpx",
           L"tovarin-7-20260105T140309.045Z-.dmp",
           L"tovarin--20260105T140309.045Z-42.dmp",
           L"tovarin-7-20260105T14030.045Z-42.dmp",
           L"tovarin-7-20260105 140309.045Z-42.dmp",
           L"tovarin-7-20260105T140309.045-42.dmp",
           L"tovarin-x7-20260105T140309.045Z-42.dmp",
           L"tovarin-99999999999999999999-20260105T140309.045Z-42.dmp",
           L"Tovarin-7-20260105T140309.045Z-42.dmp",
           L"other.dmp",
           L"tovarin-7.reported",
       }) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ParseCrashDumpName(name));
  }
}

// The list mixes three instances, a text file and a .part file. Only complete dump names are
// ordered, newest time first, whatever their instance.
TEST(DiagnosticsCrashDumpsTest, KeepsTheNewestOfAllInstances) {
  const std::vector<std::wstring> names = {
      L"tovarin-1-20260105T140309.045Z-9.dmp", L"tovarin-2-20260105T140309.046Z-8.dmp",
      L"tovarin-1-20251231T235959.999Z-7.dmp", L"notes.txt",
      L"tovarin-3-20260106T000000.000Z-6.dmp", L"tovarin-1-20260105T140309.045Z-10.dmp",
      L"tovarin-2-20240101T000000.000Z-5.dmp", L"tovarin-2-20260105T140309.045Z-1.dmp.part",
  };
  // The two instance-1 dumps at 14:03:09.045 come with "-9" before "-10": comparing the names, '9'
  // sorts after '1', so the larger name goes first.
  EXPECT_EQ(NewestCrashDumpsFirst(names), (std::vector<std::wstring>{
                                              L"tovarin-3-20260106T000000.000Z-6.dmp",
                                              L"tovarin-2-20260105T140309.046Z-8.dmp",
                                              // The same millisecond: by name.
                                              L"tovarin-1-20260105T140309.045Z-9.dmp",
                                              L"tovarin-1-20260105T140309.045Z-10.dmp",
                                              L"tovarin-1-20251231T235959.999Z-7.dmp",
                                              L"tovarin-2-20240101T000000.000Z-5.dmp",
                                          }));
  // CrashDumpsBeyond gives what falls after the first four in that order, which is the two oldest.
  EXPECT_EQ(CrashDumpsBeyond(names, 4), (std::vector<std::wstring>{
                                            L"tovarin-1-20251231T235959.999Z-7.dmp",
                                            L"tovarin-2-20240101T000000.000Z-5.dmp",
                                        }));
  // All six dumps fit within six, so none is beyond.
  EXPECT_TRUE(CrashDumpsBeyond(names, 6).empty());
}

TEST(DiagnosticsCrashDumpsTest, PrunesTheFolderAndListsAnInstanceNewestFirst) {
  TempFolder folder;
  // Seven dumps, one minute apart: odd minutes for instance 10, even minutes for instance 20. The
  // lists below total five, so the dumps at minutes 1 and 2 are the ones pruned.
  for (WORD minute = 1; minute <= 7; ++minute) {
    Touch(folder, CrashDumpName(minute % 2 == 0 ? 20 : 10, Utc(2026, 2, 1, 8, minute, 0, 0), 1));
  }
  // Neither name parses as a dump, so pruning does not count them. The check below shows the
  // .reported file is still there.
  Touch(folder, L"tovarin-10-20200101T000000.000Z-1.dmp.part");
  Touch(folder, L"tovarin-10.reported");

  PruneCrashDumps(folder.path());

  EXPECT_EQ(ReadCrashDumpNames(folder.path()).size(), kKeptCrashDumps);
  // ListCrashDumps gives full paths for one instance only, newest first.
  EXPECT_EQ(ListCrashDumps(folder.path(), 10),
            (std::vector<std::wstring>{folder / L"tovarin-10-20260201T080700.000Z-1.dmp",
                                       folder / L"tovarin-10-20260201T080500.000Z-1.dmp",
                                       folder / L"tovarin-10-20260201T080300.000Z-1.dmp"}));
  EXPECT_EQ(ListCrashDumps(folder.path(), 20),
            (std::vector<std::wstring>{folder / L"tovarin-20-20260201T080600.000Z-1.dmp",
                                       folder / L"tovarin-20-20260201T080400.000Z-1.dmp"}));
  // An instance with no dumps gets an empty list.
  EXPECT_TRUE(ListCrashDumps(folder.path(), 30).empty());
  // Files of other names stay.
  EXPECT_NE(::GetFileAttributesW((folder / L"tovarin-10.reported").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST(DiagnosticsCrashDumpsTest, GivesEachInstancesNewestCrashOnce) {
  TempFolder folder;
  // An empty folder has no crash to give.
  EXPECT_FALSE(TakePreviousCrash(folder.path(), 10));

  Touch(folder, CrashDumpName(10, Utc(2026, 2, 1, 8, 1, 0, 0), 1));
  // Instance 10's later dump (08:02:00.500) is the one given. Instance 20's newer dump does not
  // count for instance 10.
  Touch(folder, CrashDumpName(10, Utc(2026, 2, 1, 8, 2, 0, 500), 2));
  Touch(folder, CrashDumpName(20, Utc(2026, 2, 1, 8, 3, 0, 0), 3));

  const std::optional<PreviousCrash> first = TakePreviousCrash(folder.path(), 10);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->dump, folder / L"tovarin-10-20260201T080200.500Z-2.dmp");
  EXPECT_EQ(first->time, "2026-02-01T08:02:00.500Z");
  // The same instance asked again gets nothing, because the dump already given is not offered a
  // second time.
  EXPECT_FALSE(TakePreviousCrash(folder.path(), 10));

  // Another instance's record is its own.
  const std::optional<PreviousCrash> other = TakePreviousCrash(folder.path(), 20);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->dump, folder / L"tovarin-20-20260201T080300.000Z-3.dmp");
  EXPECT_FALSE(TakePreviousCrash(folder.path(), 20));

  // A later crash is given once more.
  Touch(folder, CrashDumpName(10, Utc(2026, 2, 2, 0, 0, 0, 0), 4));
  const std::optional<PreviousCrash> later = TakePreviousCrash(folder.path(), 10);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->time, "2026-02-02T00:00:00.000Z");
  EXPECT_FALSE(TakePreviousCrash(folder.path(), 10));
}

TEST(DiagnosticsCrashDumpsTest, NamesEachCrashAndItsExitCode) {
  struct Case {
    DWORD code;
    const char* name;
    DWORD exit_code;
  };
  // Codes in the table keep themselves as the exit code, and an unknown code is named plain
  // "exception". The five runtime failures named by constants all exit with 3.
  const Case cases[] = {
      {0xC0000005, "access-violation", 0xC0000005},
      {0xC00000FD, "stack-overflow", 0xC00000FD},
      {0xC0000094, "integer-divide-by-zero", 0xC0000094},
      {0xC0000374, "heap-corruption", 0xC0000374},
      {0xC06D007E, "delay-load-module-not-found", 0xC06D007E},
      {0x12345678, "exception", 0x12345678},
      {kAbortCode, "abort", 3},
      {kTerminateCode, "terminate", 3},
      {kPureVirtualCallCode, "pure-virtual-call", 3},
      {kInvalidParameterCode, "invalid-parameter", 3},
      {kMsvcCxxExceptionCode, "uncaught-exception", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CrashKind kind = DescribeCrash(c.code);
    EXPECT_EQ(kind.name, c.name);
    EXPECT_EQ(kind.exit_code, c.exit_code);
  }
  // GCC's throw, still continuable: it goes back to the runtime, which calls std::terminate.
  EXPECT_TRUE(IsUnhandledGccThrow(0x20474343, 0));
  EXPECT_TRUE(IsUnhandledGccThrow(0x21474343, 0));
  EXPECT_FALSE(IsUnhandledGccThrow(0x20474343, EXCEPTION_NONCONTINUABLE));
  EXPECT_FALSE(IsUnhandledGccThrow(0xC0000005, 0));
  EXPECT_FALSE(IsUnhandledGccThrow(kMsvcCxxExceptionCode, 0));
}

}  // namespace
