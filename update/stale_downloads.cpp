#include "update/stale_downloads.h"

#include <vector>

#include "common/unique_handle.h"

namespace {

ULONGLONG Ticks(const FILETIME& time) {
  return ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart;
}

bool IsDots(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Opens every file of `folder` for deleting, sharing nothing, and marks each
// for deletion once all are open, so that a folder any process holds a file of
// loses nothing. False, with nothing deleted, when one cannot be opened or
// the folder holds a folder.
bool DeleteFilesIfNoneHeld(const std::wstring& folder, ULONGLONG newest_allowed) {
  WIN32_FIND_DATAW found;
  const UniqueFindFile search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!search) {
    return false;
  }
  std::vector<UniqueFile> files;
  do {
    if (IsDots(found.cFileName)) {
      continue;
    }
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        Ticks(found.ftLastWriteTime) > newest_allowed) {
      return false;
    }
    UniqueFile file(::CreateFileW((folder + L"\\" + found.cFileName).c_str(), DELETE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
      return false;
    }
    files.push_back(std::move(file));
  } while (::FindNextFileW(search.get(), &found));
  for (UniqueFile& file : files) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                      sizeof(disposition))) {
      return false;
    }
  }
  return true;
}

}  // namespace

size_t RemoveStaleDownloads(const std::wstring& updates_folder, const FILETIME& now) {
  if (updates_folder.empty()) {
    return 0;
  }
  const ULONGLONG newest_allowed = Ticks(now) - kStaleDownloadAge;
  WIN32_FIND_DATAW found;
  const UniqueFindFile search(::FindFirstFileW((updates_folder + L"\\*").c_str(), &found));
  if (!search) {
    return 0;
  }
  size_t removed = 0;
  do {
    if (IsDots(found.cFileName) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        Ticks(found.ftLastWriteTime) > newest_allowed) {
      continue;
    }
    const std::wstring folder = updates_folder + L"\\" + found.cFileName;
    // The files go as their handles close, before the folder is removed.
    if (DeleteFilesIfNoneHeld(folder, newest_allowed) && ::RemoveDirectoryW(folder.c_str())) {
      ++removed;
    }
  } while (::FindNextFileW(search.get(), &found));
  return removed;
}
