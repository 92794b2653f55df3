// The update engine as the window's thread sees it: checks and downloads run
// on the update worker, and their results come back as plain events once
// kUpdateEventsMessage reaches the window. All calls are on the window's
// thread.
#ifndef UPDATE_UPDATER_H_
#define UPDATE_UPDATER_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "common/app_messages.h"
#include "update/download_file.h"
#include "update/installer_start.h"
#include "update/manifest.h"
#include "update/update_error.h"
#include "update/update_events.h"
#include "update/update_outbox.h"
#include "update/update_settings.h"
#include "update/update_worker.h"

class Updater {
 public:
  // Without settings (a build without a feed) every call answers
  // "updates_off". `restart` is how an installed update starts this instance
  // again.
  Updater(HWND window, std::optional<UpdateSettings> settings, InstanceRestart restart = {});
  // Shuts down; a verified installer that was not started is deleted.
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // A check of the feed; a CheckFinished with this id follows.
  UpdateJobId Check();
  // The installer of the last check's offer; UpdateProgress events, then a
  // DownloadFinished with this id ("no_update" without an offer).
  UpdateJobId Download();
  // Cancels the running and queued downloads: each finishes "cancelled".
  std::optional<UpdateError> Cancel();
  // Starts the last verified installer into the running executable's folder,
  // to start this instance again hidden or shown as its window is now;
  // "no_update" without one, "not_installed" for a copy that does not run
  // from its installation. On success the caller quits, so that the installer
  // finds the instance gone.
  std::optional<UpdateError> Install(bool window_hidden);
  // The same with a request of the caller's own (the tests name their
  // folders and put their hooks into the start). An installer that was
  // started but could not be resumed is forgotten: its file was released by
  // then, and only a new download verifies one again ("no_update" until then).
  std::optional<UpdateError> Install(const InstallRequest& request,
                                     const InstallerStartHooks& hooks = {});

  // Offered each message of the window: on kUpdateEventsMessage (posted,
  // without payload, when events wait in TakeEvents), what has
  // happened since goes to `listener`, oldest first. A value means handled.
  std::optional<LRESULT> HandleWindowMessage(UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam,
                                             UpdateListener& listener);

  // What has happened since, oldest first.
  std::vector<UpdateEvent> TakeEvents();

  // Before the window goes: cancels everything, waits for the worker, and
  // gives every event not yet taken (the jobs cut short as "cancelled").
  // Later checks and downloads finish "cancelled" at once.
  std::vector<UpdateEvent> Shutdown();

 private:
  UpdateJobId Refuse(WorkerReport::Kind kind, UpdateErrorCode code, const char* message);

  const std::optional<UpdateSettings> settings_;
  const InstanceRestart restart_;
  // Declared before the worker, which reports into it until it stops.
  UpdateOutbox outbox_;
  std::unique_ptr<UpdateWorker> worker_;
  UpdateJobId next_job_ = 1;
  std::optional<UpdateManifest> offer_;
  std::unique_ptr<VerifiedInstaller> installer_;
};

#endif  // UPDATE_UPDATER_H_
