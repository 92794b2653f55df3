// The one thread the update engine runs its checks and downloads on, a job
// at a time in the order they were asked for. Everything it finds goes to
// the outbox; it touches nothing of the window.
#ifndef UPDATE_UPDATE_WORKER_H_
#define UPDATE_UPDATE_WORKER_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "common/unique_handle.h"
#include "update/manifest.h"
#include "update/update_events.h"
#include "update/update_outbox.h"
#include "update/update_settings.h"

struct WorkerJob {
  enum class Kind { kCheck, kDownload };
  UpdateJobId id = 0;
  Kind kind = Kind::kCheck;
  // What a download fetches.
  UpdateManifest manifest;
};

class UpdateWorker {
 public:
  UpdateWorker(UpdateSettings settings, UpdateOutbox& outbox);
  // Stops.
  ~UpdateWorker();
  UpdateWorker(const UpdateWorker&) = delete;
  UpdateWorker& operator=(const UpdateWorker&) = delete;

  // Queues the job, starting the thread on first use. After Stop, the job is
  // reported cancelled at once.
  void Enqueue(WorkerJob job);

  // Cancels the running download and every queued one; each reports
  // "cancelled". Checks go on.
  void CancelDownloads();

  // Cancels everything, waits for the thread to end, and reports every job
  // that never ran as cancelled. The WinHTTP requests of a cancelled job may
  // outlive the thread; they hold nothing of it.
  void Stop();

 private:
  void Run();
  void RunJob(HINTERNET session, const WorkerJob& job);
  void ReportCancelled(const WorkerJob& job);

  const UpdateSettings settings_;
  UpdateOutbox& outbox_;
  // Set to cancel the running job; reset as each job starts.
  const UniqueKernelHandle cancel_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<WorkerJob> queue_;
  std::optional<WorkerJob::Kind> running_;
  bool stopping_ = false;
  std::thread thread_;
};

#endif  // UPDATE_UPDATE_WORKER_H_
