/*
 * Names, parses, orders and prunes crash dumps in one folder, and hands out each instance's newest
 * unreported dump once. CrashDumpName builds a name from the instance id, the UTC time and the
 * process id. ParseCrashDumpName is the gate for sorting, listing and pruning, so files of other
 * names never take part in them. NewestCrashDumpsFirst orders by the fixed-width time text and
 * feeds both pruning and listing. RemoveStaleDumpParts separately deletes old ".dmp.part" files.
 * TakePreviousCrash remembers the last dump it gave in a per-instance record file, rewritten
 * through a temporary file and a replacing move.
 */
#include "diagnostics/crash_dumps.h"

#include <algorithm>
#include <utility>

#include "common/unique_handle.h"

namespace {

constexpr std::wstring_view kPrefix = L"tovarin-";
constexpr std::wstring_view kExtension = L".dmp";
constexpr wchar_t kPattern[] = L"\\tovarin-*.dmp";
constexpr wchar_t kPartPattern[] = L"\\tovarin-*.dmp.part";
// "20260105T143012.345Z".
constexpr size_t kTimeLength = 20;
// Far longer than any name ParseCrashDumpName accepts, so a whole record fits in one read.
constexpr size_t kMaxReportedNameBytes = 256;

bool IsDigit(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

// Reads a run of at least one digit at `*at`, as a number that fits in 64 bits.
std::optional<uint64_t> ReadNumber(std::wstring_view text, size_t* at) {
  const size_t start = *at;
  uint64_t value = 0;
  // The 19-digit cap keeps value * 10 + digit below 2^64, since 10^19 - 1 fits. A twentieth digit
  // then fails the check below instead of overflowing.
  while (*at < text.size() && IsDigit(text[*at]) && *at - start < 19) {
    value = value * 10 + static_cast<uint64_t>(text[*at] - L'0');
    ++*at;
  }
  // Fails when there is no digit at all, or when a digit still follows the cap.
  if (*at == start || (*at < text.size() && IsDigit(text[*at]))) {
    return std::nullopt;
  }
  return value;
}

// Whether `text` at `at` matches `shape`, where '#' stands for a digit.
bool MatchesShape(std::wstring_view text, size_t at, std::wstring_view shape) {
  // Callers pass an at no greater than text.size(), so the subtraction does not wrap.
  if (text.size() - at < shape.size()) {
    return false;
  }
  for (size_t i = 0; i < shape.size(); ++i) {
    const wchar_t c = text[at + i];
    if (shape[i] == L'#' ? !IsDigit(c) : c != shape[i]) {
      return false;
    }
  }
  return true;
}

void Append2(std::wstring& text, unsigned value) {
  // The / 10 % 10 keeps one digit even for values of 100 or more, so the field is always two
  // characters.
  text += static_cast<wchar_t>(L'0' + value / 10 % 10);
  text += static_cast<wchar_t>(L'0' + value % 10);
}

std::wstring_view TimeOf(std::wstring_view name) {
  // ParseCrashDumpName has checked the shape: the time follows the second '-'.
  const size_t start = name.find(L'-', kPrefix.size()) + 1;
  return name.substr(start, kTimeLength);
}

std::wstring ReportedRecordPath(const std::wstring& folder, uint64_t instance_id) {
  return folder + L"\\tovarin-" + std::to_wstring(instance_id) + L".reported";
}

std::string ReadSmallFile(const std::wstring& path) {
  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  // A missing or unreadable record reads as empty, which no dump name equals, so the newest dump
  // then counts as unreported.
  if (!file) {
    return {};
  }
  char buffer[kMaxReportedNameBytes];
  DWORD read = 0;
  // A single read of at most kMaxReportedNameBytes; any longer content is cut there.
  if (!::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) {
    return {};
  }
  return std::string(buffer, read);
}

// Replaces `path` with `content` whole: written beside it, then moved over it.
bool ReplaceSmallFile(const std::wstring& path, const std::string& content) {
  // Writing the whole content beside the record first means a cut-off write leaves the old record
  // intact.
  const std::wstring part = path + L".part";
  {
    UniqueFile file(::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file ||
        !::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                     nullptr) ||
        written != content.size()) {
      return false;
    }
  }
  // The write handle was closed at the end of the block above, so the move does not meet the file
  // still held open with no sharing.
  return ::MoveFileExW(part.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace

std::wstring CrashDumpName(uint64_t instance_id, const SYSTEMTIME& utc, DWORD process_id) {
  std::wstring name(kPrefix);
  name += std::to_wstring(instance_id);
  name += L'-';
  // The year is written as two two-digit halves, because Append2 writes only two digits.
  Append2(name, utc.wYear / 100);
  Append2(name, utc.wYear % 100);
  Append2(name, utc.wMonth);
  Append2(name, utc.wDay);
  name += L'T';
  Append2(name, utc.wHour);
  Append2(name, utc.wMinute);
  Append2(name, utc.wSecond);
  name += L'.';
  // Milliseconds take three digits: the hundreds here, then the last two.
  name += static_cast<wchar_t>(L'0' + utc.wMilliseconds / 100 % 10);
  Append2(name, utc.wMilliseconds % 100);
  name += L"Z-";
  name += std::to_wstring(process_id);
  name += kExtension;
  return name;
}

std::optional<CrashDumpNameParts> ParseCrashDumpName(std::wstring_view name) {
  // substr clamps at the name's end, so a name shorter than the prefix simply compares unequal.
  if (name.substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  size_t at = kPrefix.size();
  const std::optional<uint64_t> instance_id = ReadNumber(name, &at);
  // The shape fixes the time at 20 characters between two '-' separators. TimeOf and the sort rely
  // on that width.
  if (!instance_id || !MatchesShape(name, at, L"-########T######.###Z-")) {
    return std::nullopt;
  }
  const std::wstring_view time = name.substr(at + 1, kTimeLength);
  // Steps over the leading '-', the 20-character time and the trailing '-' to reach the process
  // id.
  at += 1 + kTimeLength + 1;
  // The process id must be followed by the extension and nothing else, so a ".dmp.part" name fails
  // here.
  if (!ReadNumber(name, &at) || name.substr(at) != kExtension) {
    return std::nullopt;
  }
  // "yyyymmddThhmmss.mmmZ" -> "yyyy-mm-ddThh:mm:ss.mmmZ".
  const std::wstring_view pieces[] = {time.substr(0, 4),  L"-", time.substr(4, 2), L"-",
                                      time.substr(6, 2),  L"T", time.substr(9, 2), L":",
                                      time.substr(11, 2), L":", time.substr(13, 7)};
  CrashDumpNameParts parts;
  parts.instance_id = *instance_id;
  for (const std::wstring_view piece : pieces) {
    for (const wchar_t c : piece) {
      // The shape check allows only digits and ASCII punctuation and letters, so narrowing each
      // character keeps it unchanged.
      parts.time += static_cast<char>(c);
    }
  }
  return parts;
}

std::vector<std::wstring> NewestCrashDumpsFirst(std::vector<std::wstring> names) {
  // Unparsable names are dropped first, so TimeOf in the comparison can rely on the checked shape.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::wstring& name) { return !ParseCrashDumpName(name); }),
              names.end());
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    const std::wstring_view time_a = TimeOf(a);
    const std::wstring_view time_b = TimeOf(b);
    // Fixed-width digit text compares in time order, so greater means newer. Equal times fall back
    // to the whole name, which keeps the order total.
    return time_a != time_b ? time_a > time_b : a > b;
  });
  return names;
}

std::vector<std::wstring> CrashDumpsBeyond(std::vector<std::wstring> names, size_t keep) {
  names = NewestCrashDumpsFirst(std::move(names));
  // A keep of zero returns every name; fewer names than keep returns none.
  if (names.size() <= keep) {
    return {};
  }
  return std::vector<std::wstring>(names.begin() + static_cast<ptrdiff_t>(keep), names.end());
}

std::vector<std::wstring> ReadCrashDumpNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  // A missing folder or no match makes FindFirstFileW fail, which reads as an empty list.
  UniqueFindFile find(::FindFirstFileW((folder + kPattern).c_str(), &found));
  if (!find) {
    return names;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      names.emplace_back(found.cFileName);
    }
  } while (::FindNextFileW(find.get(), &found));
  return names;
}

void PruneCrashDumps(const std::wstring& folder) {
  // The names span all instances, so kKeptCrashDumps bounds the folder as a whole, not each
  // instance.
  for (const std::wstring& name : CrashDumpsBeyond(ReadCrashDumpNames(folder), kKeptCrashDumps)) {
    // One that cannot go now (open elsewhere) goes at the next crash.
    (void)::DeleteFileW((folder + L"\\").append(name).c_str());
  }
}

size_t RemoveStaleDumpParts(const std::wstring& folder, const FILETIME& now) {
  // FILETIME counts 100-nanosecond ticks, the same unit as kStaleDumpPartAge.
  const ULONGLONG now_ticks = ULARGE_INTEGER{{now.dwLowDateTime, now.dwHighDateTime}}.QuadPart;
  size_t removed = 0;
  WIN32_FIND_DATAW found;
  UniqueFindFile find(::FindFirstFileW((folder + kPartPattern).c_str(), &found));
  if (!find) {
    return removed;
  }
  do {
    // A part counts as stale only when its last write is more than kStaleDumpPartAge before now.
    // One stamped later than now stays.
    const ULONGLONG written =
        ULARGE_INTEGER{{found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime}}
            .QuadPart;
    // A dump being written is open, sharing nothing: it cannot be deleted.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        written + kStaleDumpPartAge < now_ticks &&
        ::DeleteFileW((folder + L"\\" + found.cFileName).c_str())) {
      ++removed;
    }
  } while (::FindNextFileW(find.get(), &found));
  return removed;
}

std::vector<std::wstring> ListCrashDumps(const std::wstring& folder, uint64_t instance_id) {
  std::vector<std::wstring> paths;
  for (const std::wstring& name : NewestCrashDumpsFirst(ReadCrashDumpNames(folder))) {
    // Each name here passed ParseCrashDumpName during the sort, so the optional holds a value.
    if (ParseCrashDumpName(name)->instance_id == instance_id) {
      paths.push_back((folder + L"\\").append(name));
    }
  }
  return paths;
}

std::optional<PreviousCrash> TakePreviousCrash(const std::wstring& folder, uint64_t instance_id) {
  const std::vector<std::wstring> dumps = ListCrashDumps(folder, instance_id);
  if (dumps.empty()) {
    return std::nullopt;
  }
  const std::wstring& newest = dumps.front();
  // Drops the folder and its separator to leave the bare file name, which is what the record
  // stores.
  const std::wstring_view name = std::wstring_view(newest).substr(folder.size() + 1);
  // Dump names are ASCII.
  std::string record;
  for (const wchar_t c : name) {
    record += static_cast<char>(c);
  }
  const std::wstring record_path = ReportedRecordPath(folder, instance_id);
  // The record is compared first and rewritten second. The crash is returned only after the
  // rewrite succeeds, so an unwritable record yields nothing.
  if (ReadSmallFile(record_path) == record || !ReplaceSmallFile(record_path, record)) {
    return std::nullopt;
  }
  // name still views newest inside dumps and parsed before, so the optional holds a value.
  return PreviousCrash{newest, ParseCrashDumpName(name)->time};
}
