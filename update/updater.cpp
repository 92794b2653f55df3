/*
 * Gives the window's thread job ids and results for update checks, downloads and installs. Check
 * and Download either enqueue on the worker or refuse at once through the same outbox, so every id
 * is answered by an event. TakeEvents turns the outbox's reports into events and keeps the latest
 * verified offer and installer for Download and Install.
 */
#include "update/updater.h"

#include <utility>

#include "update/install_location.h"
#include "update/restart_arguments.h"

Updater::Updater(HWND window, std::optional<UpdateSettings> settings, InstanceRestart restart)
    : settings_(std::move(settings)),
      restart_(std::move(restart)),
      outbox_(window, kUpdateEventsMessage) {
  if (settings_) {
    worker_ = std::make_unique<UpdateWorker>(*settings_, outbox_);
  }
}

Updater::~Updater() {
  (void)Shutdown();
}

UpdateJobId Updater::Refuse(WorkerReport::Kind kind, UpdateErrorCode code, const char* message) {
  WorkerReport report;
  // A refused call still consumes an id. Its report reaches the window through the outbox like any
  // other, once a later message is handled.
  report.job = next_job_++;
  report.kind = kind;
  report.error = UpdateError{code, message, 0};
  const UpdateJobId job = report.job;
  outbox_.Push(std::move(report));
  return job;
}

UpdateJobId Updater::Check() {
  if (!worker_) {
    return Refuse(WorkerReport::Kind::kCheck, UpdateErrorCode::kUpdatesOff,
                  "this build has no update feed");
  }
  WorkerJob job;
  job.id = next_job_++;
  job.kind = WorkerJob::Kind::kCheck;
  worker_->Enqueue(std::move(job));
  // Enqueue leaves next_job_ alone, so this is the id just given: the first Check gets 1 and
  // leaves next_job_ at 2.
  return next_job_ - 1;
}

UpdateJobId Updater::Download() {
  if (!worker_) {
    return Refuse(WorkerReport::Kind::kDownload, UpdateErrorCode::kUpdatesOff,
                  "this build has no update feed");
  }
  if (!offer_) {
    return Refuse(WorkerReport::Kind::kDownload, UpdateErrorCode::kNoUpdate,
                  "no verified update is available");
  }
  WorkerJob job;
  job.id = next_job_++;
  job.kind = WorkerJob::Kind::kDownload;
  // A copy: a later check that replaces offer_ does not change what a queued download fetches.
  job.manifest = *offer_;
  worker_->Enqueue(std::move(job));
  return next_job_ - 1;
}

std::optional<UpdateError> Updater::Cancel() {
  if (!worker_) {
    return UpdateError{UpdateErrorCode::kUpdatesOff, "this build has no update feed", 0};
  }
  worker_->CancelDownloads();
  return std::nullopt;
}

std::optional<UpdateError> Updater::Install(bool window_hidden) {
  return Install(InstallRequest{restart_.mutex_name, RunningExecutableFolder(),
                                BuildRestartArguments(restart_.arguments, window_hidden)});
}

std::optional<UpdateError> Updater::Install(const InstallRequest& request,
                                            const InstallerStartHooks& hooks) {
  if (!worker_) {
    return UpdateError{UpdateErrorCode::kUpdatesOff, "this build has no update feed", 0};
  }
  if (!installer_) {
    return UpdateError{UpdateErrorCode::kNoUpdate, "no verified download", 0};
  }
  // Checked only once an installer is kept, so a copy without a download answers no_update first.
  if (!IsInstalledCopy(request.install_folder, CurrentInstallLocationLookup()())) {
    return UpdateError{UpdateErrorCode::kNotInstalled,
                       "this copy does not run from the installed folder", 0};
  }
  if (auto error = StartInstaller(*installer_, request, hooks)) {
    // An installer that still holds its file stays for another try. One that no longer holds it is
    // dropped, so Install answers no_update until a new download.
    if (!installer_->held()) {
      installer_.reset();
    }
    return error;
  }
  // Released by the start: the running installer's file stays.
  installer_.reset();
  return std::nullopt;
}

std::optional<LRESULT> Updater::HandleWindowMessage(UINT message,
                                                    WPARAM,
                                                    LPARAM,
                                                    UpdateListener& listener) {
  if (message != kUpdateEventsMessage) {
    return std::nullopt;
  }
  // All waiting reports are taken at once, so one message drains everything posted before it.
  for (UpdateEvent& event : TakeEvents()) {
    listener.OnUpdateEvent(std::move(event));
  }
  return 0;
}

std::vector<UpdateEvent> Updater::TakeEvents() {
  std::vector<UpdateEvent> events;
  for (WorkerReport& report : outbox_.TakeAll()) {
    switch (report.kind) {
      case WorkerReport::Kind::kProgress:
        events.emplace_back(UpdateProgress{report.job, report.received, report.total});
        break;
      case WorkerReport::Kind::kCheck:
        if (report.error) {
          events.emplace_back(CheckFinished{report.job, std::move(*report.error)});
          break;
        }
        // The latest answer decides what a download fetches; a failed check
        // changes nothing.
        offer_ = std::move(report.check.offer);
        events.emplace_back(CheckFinished{report.job, std::move(report.check.result)});
        break;
      case WorkerReport::Kind::kDownload:
        if (report.installer) {
          // A newer verified installer replaces one still kept from an earlier download.
          installer_ = std::move(report.installer);
        }
        events.emplace_back(DownloadFinished{report.job, std::move(report.error)});
        break;
    }
  }
  return events;
}

std::vector<UpdateEvent> Updater::Shutdown() {
  if (worker_) {
    worker_->Stop();
  }
  // Taken after Stop has joined the thread, so the cancelled reports of jobs that never ran are
  // included.
  return TakeEvents();
}
