// The installer on disk: written as <random>.part in a fresh folder of its
// own under %LOCALAPPDATA%\Tovarin\updates, read back with writing denied to
// others, checked, and only then renamed to <random>.exe. Nothing is left
// behind by a download that fails.
#ifndef UPDATE_DOWNLOAD_FILE_H_
#define UPDATE_DOWNLOAD_FILE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "common/own_folder.h"
#include "common/unique_handle.h"
#include "update/sha256.h"
#include "update/update_error.h"

// %LOCALAPPDATA%\Tovarin\updates, opened and checked as OwnFolder does on the
// first call and held from then on; empty when the folder is unknown or leads
// elsewhere (a download then fails "download_failed").
std::wstring UpdatesFolder();

// A checked installer. Its file stays open, readable by others but writable
// by no one, until it is started or discarded; a discarded one (the
// destructor, unless Release'd) is deleted with its folder.
// Its folder stays held as long as it lives, so that files written beside it
// (the installer's arguments) land in that folder.
class VerifiedInstaller {
 public:
  VerifiedInstaller(OwnFolder folder, std::wstring path, UniqueFile file);
  ~VerifiedInstaller();
  VerifiedInstaller(const VerifiedInstaller&) = delete;
  VerifiedInstaller& operator=(const VerifiedInstaller&) = delete;

  const std::wstring& folder() const { return folder_path_; }
  const std::wstring& path() const { return path_; }

  // Once the installer runs: closes the file and keeps it where it is.
  void Release();
  // False once released: anyone who may write in its folder may have
  // replaced the file since, so it is no longer the one verified.
  bool held() const { return static_cast<bool>(file_); }

 private:
  std::optional<OwnFolder> folder_;
  std::wstring folder_path_;
  std::wstring path_;
  UniqueFile file_;
};

class PartFile {
 public:
  // A new folder under `updates_folder` (an own folder's path), held as
  // OwnFolder holds its levels, holding a new, empty <random>.part;
  // "download_failed" when either cannot be made or the folder is a
  // redirection. `after_folder_made` (tests) runs between the folder's
  // creation and its opening, with its path.
  static std::variant<std::unique_ptr<PartFile>, UpdateError> Create(
      const std::wstring& updates_folder,
      const std::function<void(const std::wstring&)>& after_folder_made = {});
  // Deletes the file and its folder unless Verify handed them on.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  const std::wstring& path() const { return part_path_; }
  uint64_t written() const { return written_; }

  // False with the Win32 error in `error`.
  bool Write(const uint8_t* data, size_t size, uint32_t* error);

  // Reads the file back through a handle that denies writing to others (so
  // what is checked is what will run), checks its size and SHA-256, and
  // renames it to .exe. `cancelled` is asked after each chunk read: true
  // ends the check "cancelled" without reading on. On any failure the file
  // and folder are gone.
  std::variant<std::unique_ptr<VerifiedInstaller>, UpdateError>
  Verify(uint64_t size, const Sha256Digest& sha256, const std::function<bool()>& cancelled);

 private:
  PartFile(OwnFolder folder, const std::wstring& stem, UniqueFile file);
  void Discard();

  std::optional<OwnFolder> folder_;
  std::wstring folder_path_;
  std::wstring part_path_;
  std::wstring exe_path_;
  UniqueFile file_;
  uint64_t written_ = 0;
  bool handed_on_ = false;
};

#endif  // UPDATE_DOWNLOAD_FILE_H_
