#include <flutter/encodable_value.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "bridge/desktop_bridge.h"
#include "diagnostics/log.h"
#include "update/update_error.h"

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

// The system's error number joins the text: the application may show it, and
// whoever reads it may need the number.
std::string ErrorMessage(const UpdateError& error) {
  if (error.system_error == 0) {
    return error.message;
  }
  return error.message + " (error " + std::to_string(error.system_error) + ")";
}

void AnswerError(flutter::MethodResult<EncodableValue>& result, const UpdateError& error) {
  result.Error(std::string(UpdateErrorName(error.code)), ErrorMessage(error));
}

// One line for each check, download and install, however it ended. The log
// takes no text from outside, so no url, and no query of one, can reach it.
void LogStep(LogLiteral step, LogLiteral result) {
  LogEvent(LogLevel::kInfo, step, {{"result", result}});
}

void LogRefusal(LogLiteral step, const UpdateError& error) {
  // A cancel is the user's or the quit's, not a fault.
  const LogLevel level =
      error.code == UpdateErrorCode::kCancelled ? LogLevel::kInfo : LogLevel::kWarning;
  LogEvent(level, step,
           {{"result", UpdateErrorLiteral(error.code)}, {"error", error.system_error}});
}

EncodableValue CheckResultValue(const CheckResult& check) {
  EncodableMap map;
  map.emplace(EncodableValue("available"), EncodableValue(check.available));
  if (check.available) {
    map.emplace(EncodableValue("version"), EncodableValue(check.version));
    map.emplace(EncodableValue("notes"), EncodableValue(check.notes));
  }
  return EncodableValue(std::move(map));
}

// Byte counts go as 64-bit integers whatever their size, so that the
// application meets one kind.
EncodableValue ProgressValue(const UpdateProgress& progress) {
  EncodableMap map;
  map.emplace(EncodableValue("received"), EncodableValue(static_cast<int64_t>(progress.received)));
  map.emplace(EncodableValue("total"), EncodableValue(static_cast<int64_t>(progress.total)));
  return EncodableValue(std::move(map));
}

// What a check or a download asked for after "quit" is answered at once.
const UpdateError kCancelledByQuit{UpdateErrorCode::kCancelled, "cancelled", 0};

}  // namespace

void DesktopBridge::HandleCheckForUpdate(const EncodableValue*, std::unique_ptr<Result> result) {
  if (quit_) {
    AnswerError(*result, kCancelledByQuit);
    return;
  }
  const UpdateJobId job = updater_.Check();
  pending_updates_.emplace(job, std::move(result));
}

void DesktopBridge::HandleDownloadUpdate(const EncodableValue*, std::unique_ptr<Result> result) {
  if (quit_) {
    AnswerError(*result, kCancelledByQuit);
    return;
  }
  const UpdateJobId job = updater_.Download();
  pending_updates_.emplace(job, std::move(result));
}

void DesktopBridge::HandleCancelUpdate(const EncodableValue*, Result& result) {
  if (const std::optional<UpdateError> error = updater_.Cancel()) {
    AnswerError(result, *error);
    return;
  }
  result.Success();
}

void DesktopBridge::HandleInstallUpdate(const EncodableValue*, Result& result) {
  if (const std::optional<UpdateError> error = updater_.Install(!window_.IsShown())) {
    LogRefusal("update-install", *error);
    AnswerError(result, *error);
    return;
  }
  LogStep("update-install", "started");
  // The installer waits for this instance's mutex to go.
  Quit(result);
}

void DesktopBridge::OnUpdateEvent(UpdateEvent event) {
  if (const auto* progress = std::get_if<UpdateProgress>(&event)) {
    SendEvent("updateProgress", std::make_unique<EncodableValue>(ProgressValue(*progress)));
    return;
  }
  const UpdateJobId job = std::visit([](const auto& finished) { return finished.job; }, event);
  const auto pending = pending_updates_.find(job);
  if (pending == pending_updates_.end()) {
    return;
  }
  const std::unique_ptr<Result> result = std::move(pending->second);
  pending_updates_.erase(pending);
  if (const auto* check = std::get_if<CheckFinished>(&event)) {
    if (const auto* error = std::get_if<UpdateError>(&check->outcome)) {
      LogRefusal("update-check", *error);
      AnswerError(*result, *error);
    } else {
      const CheckResult& found = std::get<CheckResult>(check->outcome);
      LogStep("update-check",
              found.available ? LogLiteral("available") : LogLiteral("not-available"));
      result->Success(CheckResultValue(found));
    }
    return;
  }
  const DownloadFinished& download = std::get<DownloadFinished>(event);
  if (download.error) {
    LogRefusal("update-download", *download.error);
    AnswerError(*result, *download.error);
  } else {
    LogStep("update-download", "verified");
    result->Success();
  }
}

void DesktopBridge::EndUpdates() {
  // Every job reports its end, the ones cut short as "cancelled", so every
  // waiting call is answered here.
  for (UpdateEvent& event : updater_.Shutdown()) {
    OnUpdateEvent(std::move(event));
  }
}
