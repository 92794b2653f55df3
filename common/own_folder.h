// The host's own folders under the user's local application data (Tovarin\logs,
// Tovarin\crashes, Tovarin\updates), opened from that folder down as handles
// and held. Whatever another process of the user does (a junction, a symbolic
// link, a rename put in place of one of them), a file the host creates in a
// held folder lands in the folder asked for: each level is checked to be that
// folder, not a redirection, and a held folder cannot be renamed or replaced,
// since it is held without FILE_SHARE_DELETE. This matters when the host runs
// with more rights than the processes that can write there.
#ifndef COMMON_OWN_FOLDER_H_
#define COMMON_OWN_FOLDER_H_

#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"

class OwnFolder {
 public:
  // "<local app data>\Tovarin\<name>", each level created when missing, then
  // opened and checked; nullopt when the application-data folder is unknown,
  // a level cannot be made or opened, or one is a redirection (a reparse
  // point, or a handle whose final path is not the path asked for). The levels
  // down to "Tovarin" are opened and checked at the first call, and held for
  // the rest of the process.
  static std::optional<OwnFolder> Open(const wchar_t* name);
  // `name`, an existing folder inside `parent` (an own folder's path), opened
  // and checked as each level of Open is, against the parent's final path,
  // and held with the parent; nullopt when either cannot be opened or `name`
  // is a redirection.
  static std::optional<OwnFolder> OpenInside(const std::wstring& parent, const std::wstring& name);

  OwnFolder(OwnFolder&&) = default;
  OwnFolder& operator=(OwnFolder&&) = default;

  const std::wstring& path() const { return path_; }

 private:
  OwnFolder() = default;

  // The first level, taken as it is: its final path is what the levels below
  // are checked against.
  static std::optional<OwnFolder> HoldRoot(const std::wstring& path);
  // `name` below the last level: kept when it is a folder, no link, whose
  // final path is the last level's followed by `name`.
  bool HoldLevel(const std::wstring& name);
  // HoldLevel, with `name` created first when missing.
  bool MakeAndHoldLevel(const wchar_t* name);
  // "<local app data>\Tovarin", held.
  static std::optional<OwnFolder> OpenProduct();

  std::wstring path_;
  std::wstring final_path_;
  std::vector<UniqueFile> levels_;
};

// The same folder by final paths: "\\?\" and letter case aside.
bool IsSameFinalPath(const std::wstring& final_path, const std::wstring& expected);

#endif  // COMMON_OWN_FOLDER_H_
