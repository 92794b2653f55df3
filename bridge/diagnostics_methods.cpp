// What the application learns about the host's log and crash dumps: where
// they are, and once, the crash that ended the previous run.
#include <flutter/encodable_value.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/desktop_bridge.h"
#include "common/utf.h"
#include "diagnostics/crash_dumps.h"
#include "diagnostics/locations.h"
#include "diagnostics/log.h"
#include "update/download_file.h"
#include "update/stale_downloads.h"

namespace {

// What earlier runs left: downloads no one will start again (an applied
// update's installer, a download cut off) and dumps whose writing was cut off.
// Held ones stay.
void RemoveStaleFiles() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const size_t downloads = RemoveStaleDownloads(UpdatesFolder(), now);
  const std::wstring crashes = CrashFolder();
  const size_t dump_parts = crashes.empty() ? 0 : RemoveStaleDumpParts(crashes, now);
  if (downloads + dump_parts > 0) {
    LogEvent(LogLevel::kInfo, "leftovers-removed",
             {{"downloads", downloads}, {"dump-parts", dump_parts}});
  }
}

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

}  // namespace

void DesktopBridge::HandleGetDiagnostics(const EncodableValue*, Result& result) {
  EncodableValue log_file;
  if (const Logger* log = ProcessLog()) {
    log_file = EncodableValue(ToUtf8(log->path()));
  }
  EncodableList dumps;
  const std::wstring folder = CrashFolder();
  if (!folder.empty()) {
    for (const std::wstring& path : ListCrashDumps(folder, instance_id_)) {
      dumps.emplace_back(ToUtf8(path));
    }
  }
  EncodableMap answer;
  answer.emplace(EncodableValue("logFile"), std::move(log_file));
  answer.emplace(EncodableValue("crashDumps"), EncodableValue(std::move(dumps)));
  result.Success(EncodableValue(std::move(answer)));
}

void DesktopBridge::RemoveLeftovers() {
  // After "quit" nothing new starts; the next start removes them.
  if (!quit_) {
    RemoveStaleFiles();
  }
}

void DesktopBridge::OnFirstFrame() {
  // Taking the crash records it as reported: after "quit" the event would
  // never go out, and the crash would be lost to the next start as well.
  if (quit_) {
    return;
  }
  const std::wstring folder = CrashFolder();
  if (folder.empty()) {
    return;
  }
  const std::optional<PreviousCrash> crash = TakePreviousCrash(folder, instance_id_);
  if (!crash) {
    return;
  }
  EncodableMap arguments;
  arguments.emplace(EncodableValue("dump"), EncodableValue(ToUtf8(crash->dump)));
  arguments.emplace(EncodableValue("time"), EncodableValue(crash->time));
  SendEvent("previousCrash", std::make_unique<EncodableValue>(std::move(arguments)));
}
