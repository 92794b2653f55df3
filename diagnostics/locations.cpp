#include "diagnostics/locations.h"

#include <optional>

#include "common/own_folder.h"
#include "diagnostics/log.h"

// Both folders are held for the rest of the process (see OwnFolder) and never
// destroyed: a crash while the process ends, in a static destructor that runs
// after these would have gone, still finds its folder.

std::wstring LogFolder() {
  // A refused folder gets no log, and there is no log to say so.
  static const std::optional<OwnFolder>* const folder =
      new std::optional<OwnFolder>(OwnFolder::Open(L"logs"));
  return *folder ? (*folder)->path() : std::wstring();
}

std::wstring CrashFolder() {
  static const std::optional<OwnFolder>* const folder = [] {
    auto* opened = new std::optional<OwnFolder>(OwnFolder::Open(L"crashes"));
    if (!*opened) {
      LogEvent(LogLevel::kWarning, "own-folder-refused", {{"folder", "crashes"}});
    }
    return opened;
  }();
  return *folder ? (*folder)->path() : std::wstring();
}

std::wstring LogFileName(uint64_t instance_id) {
  return L"tovarin-" + std::to_wstring(instance_id) + L".log";
}

std::wstring LogFilePath(uint64_t instance_id) {
  const std::wstring folder = LogFolder();
  return folder.empty() ? folder : folder + L"\\" + LogFileName(instance_id);
}
