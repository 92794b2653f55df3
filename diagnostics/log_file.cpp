#include "diagnostics/log_file.h"

#include <utility>

namespace {

constexpr wchar_t kLogExtension[] = L".log";
constexpr size_t kLogExtensionLength = sizeof(kLogExtension) / sizeof(wchar_t) - 1;

bool EndsWithLogExtension(const std::wstring& path) {
  return path.size() >= kLogExtensionLength &&
         path.compare(path.size() - kLogExtensionLength, kLogExtensionLength, kLogExtension) == 0;
}

}  // namespace

std::wstring RotatedLogPath(const std::wstring& path, int generation) {
  if (generation == 0) {
    return path;
  }
  const std::wstring number = L"." + std::to_wstring(generation);
  if (!EndsWithLogExtension(path)) {
    return path + number;
  }
  return path.substr(0, path.size() - kLogExtensionLength) + number + kLogExtension;
}

LogFile::LogFile(std::wstring path, Mode mode) : path_(std::move(path)), mode_(mode) {
  for (int generation = 1; generation < kKeptFiles; ++generation) {
    older_paths_[generation - 1] = RotatedLogPath(path_, generation);
  }
  Open();
}

void LogFile::Open() {
  // Appending only: every write lands at the end, also when a second start appends at the same
  // time. Deleting is shared so that the running instance can rotate a file that a second start
  // holds open.
  file_.reset(::CreateFileW(path_.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool LogFile::Append(std::string_view line) {
  if (!file_ || line.size() > kMaxBytes) {
    return false;
  }
  // Asked each time, not counted: the other kind of writer may have appended since.
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file_.get(), &size) &&
      static_cast<uint64_t>(size.QuadPart) + line.size() > kMaxBytes) {
    // A second start leaves a full file as it is: only the running instance rotates, at its
    // next line, and a flood of second starts cannot grow the file past its bound meanwhile.
    if (mode_ == Mode::kAppendOnly || !Rotate()) {
      return false;
    }
  }
  DWORD written = 0;
  return ::WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written,
                     nullptr) &&
         written == line.size();
}

bool LogFile::Rotate() {
  file_.reset();
  // The oldest goes; a missing one is as good.
  (void)::DeleteFileW(older_paths_[kKeptFiles - 2].c_str());
  bool moved = true;
  for (int generation = kKeptFiles - 2; generation > 0; --generation) {
    const wchar_t* from = older_paths_[generation - 1].c_str();
    if (!::MoveFileExW(from, older_paths_[generation].c_str(), MOVEFILE_REPLACE_EXISTING) &&
        ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      moved = false;
    }
  }
  moved = moved && ::MoveFileExW(path_.c_str(), older_paths_[0].c_str(), MOVEFILE_REPLACE_EXISTING);
  // Reopened either way: after a failed move this is the same full file, and the next line
  // tries the rotation again.
  Open();
  return moved && static_cast<bool>(file_);
}
