#include "common/own_folder.h"

#include <windows.h>

#include "common/app_data.h"
#include "common/file_names.h"

namespace {

constexpr wchar_t kProductName[] = L"Tovarin";

// Without FILE_SHARE_DELETE: no one can rename, delete or replace the folder
// while it is held. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself where the
// system can, so that its attributes show it.
UniqueFile OpenLevel(const std::wstring& path) {
  return UniqueFile(::CreateFileW(
      path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
  return {};
}

std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    return L"\\\\" + path.substr(8);
  }
  if (path.compare(0, 4, L"\\\\?\\") == 0) {
    return path.substr(4);
  }
  return path;
}

// The attributes alone: GetFileInformationByHandle also asks the volume for
// its serial number, which takes Wine a round trip to its mount manager, about
// 0.6 ms a call against a few microseconds for this.
bool IsDirectoryNotLink(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO information;
  return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information,
                                        sizeof(information)) &&
         (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (information.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

bool IsSameFinalPath(const std::wstring& final_path, const std::wstring& expected) {
  const auto left = UpperCaseAsFileSystem(WithoutLongPrefix(final_path));
  const auto right = UpperCaseAsFileSystem(WithoutLongPrefix(expected));
  return left && right && !left->empty() && *left == *right;
}

std::optional<OwnFolder> OwnFolder::HoldRoot(const std::wstring& path) {
  UniqueFile handle = OpenLevel(path);
  if (!handle) {
    return std::nullopt;
  }
  OwnFolder folder;
  folder.final_path_ = FinalPath(handle.get());
  if (folder.final_path_.empty()) {
    return std::nullopt;
  }
  folder.path_ = path;
  folder.levels_.push_back(std::move(handle));
  return folder;
}

bool OwnFolder::HoldLevel(const std::wstring& name) {
  const std::wstring path = path_ + L"\\" + name;
  const std::wstring expected = final_path_ + L"\\" + name;
  UniqueFile handle = OpenLevel(path);
  if (!handle || !IsDirectoryNotLink(handle.get()) ||
      !IsSameFinalPath(FinalPath(handle.get()), expected)) {
    return false;
  }
  path_ = path;
  final_path_ = expected;
  levels_.push_back(std::move(handle));
  return true;
}

bool OwnFolder::MakeAndHoldLevel(const wchar_t* name) {
  // An existing one is opened and checked like a new one.
  if (!::CreateDirectoryW((path_ + L"\\" + name).c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  return HoldLevel(name);
}

std::optional<OwnFolder> OwnFolder::OpenProduct() {
  const std::wstring base = LocalAppDataFolder();
  if (base.empty()) {
    return std::nullopt;
  }
  // The application-data folder may itself be redirected on purpose (a
  // profile on another drive); below it, each level is checked against it.
  std::optional<OwnFolder> folder = HoldRoot(base);
  if (!folder || !folder->MakeAndHoldLevel(kProductName)) {
    return std::nullopt;
  }
  return folder;
}

std::optional<OwnFolder> OwnFolder::Open(const wchar_t* name) {
  // Held for the rest of the process, with the levels above it, and never
  // destroyed, so that it still holds them while the process ends: the
  // folders opened from it are checked against its final path, and none of
  // them can be moved away while it is held.
  static const std::optional<OwnFolder>* const product =
      new std::optional<OwnFolder>(OpenProduct());
  if (!*product) {
    return std::nullopt;
  }
  OwnFolder folder;
  folder.path_ = (*product)->path_;
  folder.final_path_ = (*product)->final_path_;
  if (!folder.MakeAndHoldLevel(name)) {
    return std::nullopt;
  }
  return folder;
}

std::optional<OwnFolder> OwnFolder::OpenInside(const std::wstring& parent,
                                               const std::wstring& name) {
  std::optional<OwnFolder> folder = HoldRoot(parent);
  if (!folder || !folder->HoldLevel(name)) {
    return std::nullopt;
  }
  return folder;
}
