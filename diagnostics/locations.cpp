#include "diagnostics/locations.h"

#include <optional>

#include "common/own_folder.h"
#include "diagnostics/log.h"

std::wstring LogFolder() {
  // Held for the rest of the process: see OwnFolder. A refused folder gets no
  // log, and there is no log to say so.
  static const std::optional<OwnFolder> folder = OwnFolder::Open(L"logs");
  return folder ? folder->path() : std::wstring();
}

std::wstring CrashFolder() {
  static const std::optional<OwnFolder> folder = [] {
    std::optional<OwnFolder> opened = OwnFolder::Open(L"crashes");
    if (!opened) {
      LogEvent(LogLevel::kWarning, "own-folder-refused", {{"folder", "crashes"}});
    }
    return opened;
  }();
  return folder ? folder->path() : std::wstring();
}

std::wstring LogFileName(uint64_t instance_id) {
  return L"tovarin-" + std::to_wstring(instance_id) + L".log";
}

std::wstring LogFilePath(uint64_t instance_id) {
  const std::wstring folder = LogFolder();
  return folder.empty() ? folder : folder + L"\\" + LogFileName(instance_id);
}
