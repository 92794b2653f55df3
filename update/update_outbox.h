// Reports on their way from the update worker to the window's thread. The
// window is only woken by a message without payload; the reports wait here,
// so nothing is lost or leaked when the window is gone before it looks.
#ifndef UPDATE_UPDATE_OUTBOX_H_
#define UPDATE_UPDATE_OUTBOX_H_

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "update/check_job.h"
#include "update/download_file.h"
#include "update/update_error.h"
#include "update/update_events.h"

struct WorkerReport {
  enum class Kind { kProgress, kCheck, kDownload };
  UpdateJobId job = 0;
  Kind kind = Kind::kProgress;
  uint64_t received = 0;
  uint64_t total = 0;
  std::optional<UpdateError> error;
  CheckReport check;
  std::unique_ptr<VerifiedInstaller> installer;
};

class UpdateOutbox {
 public:
  UpdateOutbox(HWND window, UINT message) : window_(window), message_(message) {}

  // From any thread. A progress report replaces one of the same job still
  // waiting, so a busy window never falls behind.
  void Push(WorkerReport report);

  // On the window's thread: everything waiting, oldest first.
  std::vector<WorkerReport> TakeAll();

 private:
  HWND window_;
  UINT message_;
  std::mutex mutex_;
  std::deque<WorkerReport> reports_;
  // A wake-up is on its way: later reports ride along with it.
  bool posted_ = false;
};

#endif  // UPDATE_UPDATE_OUTBOX_H_
