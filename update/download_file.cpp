#include "update/download_file.h"

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/own_folder.h"
#include "diagnostics/log.h"

namespace {

constexpr int kFreshNameAttempts = 8;
constexpr DWORD kReadBackBytes = 64 * 1024;

// 32 hex digits from the system's random generator.
std::optional<std::wstring> RandomName() {
  std::array<uint8_t, 16> bytes{};
  if (::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
    return std::nullopt;
  }
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring name;
  for (const uint8_t b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 0xf];
  }
  return name;
}

// Marks the open file for deletion when its last handle closes. False when
// the handle lacks DELETE access or the system refuses.
bool DeleteOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
}

bool RenameOpenFile(HANDLE file, const std::wstring& new_path) {
  const size_t name_bytes = new_path.size() * sizeof(wchar_t);
  std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, new_path.c_str(), name_bytes);
  return ::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size()));
}

void DeleteFileAndFolder(UniqueFile& file,
                         const std::wstring& path,
                         std::optional<OwnFolder>& folder,
                         const std::wstring& folder_path) {
  if (!file || !DeleteOnClose(file.get())) {
    file.reset();
    // The fallback when no handle with DELETE access is left; another
    // process holding the file open may make it fail.
    (void)::DeleteFileW(path.c_str());
  }
  file.reset();
  // A held folder cannot be removed, not even by its holder.
  folder.reset();
  // Fails while anything else is left in it: then it stays.
  (void)::RemoveDirectoryW(folder_path.c_str());
}

UpdateError BadDownload(std::string message) {
  return {UpdateErrorCode::kBadDownload, std::move(message), 0};
}

UpdateError DownloadFailed(std::string message, DWORD error) {
  return {UpdateErrorCode::kDownloadFailed, std::move(message), error};
}

}  // namespace

std::wstring UpdatesFolder() {
  // Held for the rest of the process: see OwnFolder.
  static const std::optional<OwnFolder> folder = [] {
    std::optional<OwnFolder> opened = OwnFolder::Open(L"updates");
    if (!opened) {
      LogEvent(LogLevel::kWarning, "own-folder-refused", {{"folder", "updates"}});
    }
    return opened;
  }();
  return folder ? folder->path() : std::wstring();
}

VerifiedInstaller::VerifiedInstaller(OwnFolder folder, std::wstring path, UniqueFile file)
    : folder_(std::move(folder)),
      folder_path_(folder_->path()),
      path_(std::move(path)),
      file_(std::move(file)) {}

VerifiedInstaller::~VerifiedInstaller() {
  if (file_) {
    DeleteFileAndFolder(file_, path_, folder_, folder_path_);
  }
}

void VerifiedInstaller::Release() {
  file_.reset();
}

std::variant<std::unique_ptr<PartFile>, UpdateError> PartFile::Create(
    const std::wstring& updates_folder,
    const std::function<void(const std::wstring&)>& after_folder_made) {
  if (updates_folder.empty()) {
    return DownloadFailed("the updates folder is unknown or leads elsewhere", ERROR_PATH_NOT_FOUND);
  }
  for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
    const std::optional<std::wstring> folder_name = RandomName();
    const std::optional<std::wstring> stem = RandomName();
    if (!folder_name || !stem) {
      return DownloadFailed("the download could not be named", ERROR_GEN_FAILURE);
    }
    const std::wstring folder_path = updates_folder + L"\\" + *folder_name;
    // A folder of our own, never one that was there already.
    if (!::CreateDirectoryW(folder_path.c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS) {
        continue;
      }
      return DownloadFailed("the download's folder could not be created", error);
    }
    if (after_folder_made) {
      after_folder_made(folder_path);
    }
    // Until it is held, another process may have put something else in its
    // place; that is not ours to remove.
    std::optional<OwnFolder> folder = OwnFolder::OpenInside(updates_folder, *folder_name);
    if (!folder) {
      LogEvent(LogLevel::kWarning, "own-folder-refused", {{"folder", "download"}});
      return DownloadFailed("the download's folder could not be opened or leads elsewhere", 0);
    }
    // CREATE_NEW: a file that exists is never opened. Others may read while
    // it is written, never write.
    UniqueFile file(::CreateFileW((folder_path + L"\\" + *stem + L".part").c_str(),
                                  GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD error = ::GetLastError();
      folder.reset();
      (void)::RemoveDirectoryW(folder_path.c_str());
      return DownloadFailed("the download could not be created", error);
    }
    return std::unique_ptr<PartFile>(new PartFile(std::move(*folder), *stem, std::move(file)));
  }
  return DownloadFailed("no fresh name for the download's folder", ERROR_ALREADY_EXISTS);
}

PartFile::PartFile(OwnFolder folder, const std::wstring& stem, UniqueFile file)
    : folder_(std::move(folder)),
      folder_path_(folder_->path()),
      part_path_(folder_path_ + L"\\" + stem + L".part"),
      exe_path_(folder_path_ + L"\\" + stem + L".exe"),
      file_(std::move(file)) {}

PartFile::~PartFile() {
  if (!handed_on_) {
    Discard();
  }
}

void PartFile::Discard() {
  DeleteFileAndFolder(file_, part_path_, folder_, folder_path_);
}

bool PartFile::Write(const uint8_t* data, size_t size, uint32_t* error) {
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 0x10000000));
    DWORD done = 0;
    if (!::WriteFile(file_.get(), data, piece, &done, nullptr) || done != piece) {
      *error = ::GetLastError();
      return false;
    }
    data += piece;
    size -= piece;
    written_ += piece;
  }
  return true;
}

std::variant<std::unique_ptr<VerifiedInstaller>, UpdateError> PartFile::Verify(
    uint64_t size,
    const Sha256Digest& sha256,
    const std::function<bool()>& cancelled) {
  // The writing handle must go before a handle that denies writing can be
  // opened. Whatever anyone changes in between, the hash below sees.
  file_.reset();
  file_.reset(::CreateFileW(part_path_.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_) {
    const DWORD error = ::GetLastError();
    Discard();
    return DownloadFailed("the download could not be opened to check it", error);
  }
  Sha256Hasher hasher;
  std::vector<uint8_t> buffer(kReadBackBytes);
  uint64_t total = 0;
  while (true) {
    DWORD read = 0;
    if (!::ReadFile(file_.get(), buffer.data(), kReadBackBytes, &read, nullptr)) {
      const DWORD error = ::GetLastError();
      Discard();
      return DownloadFailed("the download could not be read back", error);
    }
    if (read == 0) {
      break;
    }
    total += read;
    if (total > size || !hasher.Add(buffer.data(), read)) {
      break;
    }
    // A quit waits for this thread: a large installer is not hashed to the
    // end for nothing.
    if (cancelled()) {
      Discard();
      return UpdateError{UpdateErrorCode::kCancelled, "the download was cancelled", 0};
    }
  }
  const std::optional<Sha256Digest> digest = hasher.Finish();
  if (total != size) {
    Discard();
    return BadDownload("the installer's size is not the manifest's");
  }
  if (!digest) {
    Discard();
    return DownloadFailed("the installer could not be hashed", ERROR_GEN_FAILURE);
  }
  if (*digest != sha256) {
    Discard();
    return BadDownload("the installer's sha256 is not the manifest's");
  }
  if (!RenameOpenFile(file_.get(), exe_path_)) {
    const DWORD error = ::GetLastError();
    Discard();
    return DownloadFailed("the checked installer could not be renamed", error);
  }
  handed_on_ = true;
  return std::make_unique<VerifiedInstaller>(std::move(*folder_), exe_path_, std::move(file_));
}
