/*
 * Runs update checks and downloads one at a time on a thread started by the first Enqueue,
 * reporting each outcome into the outbox. Enqueue, CancelDownloads and Stop share the queue, the
 * running job's kind and the stopping flag under one mutex. A manual-reset event, reset as each
 * job starts, is what stops a running job. Jobs that never run are reported cancelled by whichever
 * call drops them.
 */
#include "update/update_worker.h"

#include <string>
#include <utility>

#include "update/check_job.h"
#include "update/download_job.h"
#include "update/http_get.h"

namespace {

UpdateError Cancelled() {
  return {UpdateErrorCode::kCancelled, "cancelled", 0};
}

WorkerReport::Kind ReportKindOf(WorkerJob::Kind kind) {
  return kind == WorkerJob::Kind::kCheck ? WorkerReport::Kind::kCheck
                                         : WorkerReport::Kind::kDownload;
}

}  // namespace

UpdateWorker::UpdateWorker(UpdateSettings settings, UpdateOutbox& outbox)
    : settings_(std::move(settings)),
      outbox_(outbox),
      cancel_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

UpdateWorker::~UpdateWorker() {
  Stop();
}

void UpdateWorker::ReportCancelled(const WorkerJob& job) {
  WorkerReport report;
  report.job = job.id;
  report.kind = ReportKindOf(job.kind);
  report.error = Cancelled();
  outbox_.Push(std::move(report));
}

void UpdateWorker::Enqueue(WorkerJob job) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Without its cancel event a job could never be stopped: none runs.
    if (!stopping_ && cancel_) {
      queue_.push_back(std::move(job));
      if (!thread_.joinable()) {
        thread_ = std::thread(&UpdateWorker::Run, this);
      }
      // Unlocked before the notify, so the woken thread does not block on the mutex at once.
      lock.unlock();
      wake_.notify_one();
      return;
    }
  }
  // Reported outside the lock, as in CancelDownloads and Stop, so the worker's mutex is never held
  // while the outbox takes its own and posts.
  ReportCancelled(job);
}

void UpdateWorker::CancelDownloads() {
  std::deque<WorkerJob> cancelled;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->kind == WorkerJob::Kind::kDownload) {
        cancelled.push_back(std::move(*it));
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
    // Run sets running_ and resets the event under this same mutex, so the event is set only while
    // a download is the running job. A running check is left alone.
    if (running_ == WorkerJob::Kind::kDownload) {
      (void)::SetEvent(cancel_.get());
    }
  }
  for (const WorkerJob& job : cancelled) {
    ReportCancelled(job);
  }
}

void UpdateWorker::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    if (cancel_) {
      (void)::SetEvent(cancel_.get());
    }
  }
  wake_.notify_one();
  // The running job ends through the event, and Run returns at its next pick without taking
  // another job, so queued jobs stay in queue_ for the swap below.
  if (thread_.joinable()) {
    thread_.join();
  }
  std::deque<WorkerJob> never_run;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    never_run.swap(queue_);
  }
  for (const WorkerJob& job : never_run) {
    ReportCancelled(job);
  }
}

void UpdateWorker::Run() {
  const std::wstring user_agent =
      L"Tovarin/" + std::wstring(settings_.build_version.begin(), settings_.build_version.end());
  const UniqueWinHttp session = OpenHttpSession(user_agent.c_str());
  // Read at once, before later calls can replace the thread's last error. Every job then fails
  // with it.
  const DWORD session_error = session ? 0 : ::GetLastError();
  while (true) {
    WorkerJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) {
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
      running_ = job.kind;
      (void)::ResetEvent(cancel_.get());
    }
    if (session) {
      RunJob(session.get(), job);
    } else {
      WorkerReport report;
      report.job = job.id;
      report.kind = ReportKindOf(job.kind);
      // Each kind gets its own failure code: network for a check, download_failed for a download.
      report.error =
          UpdateError{job.kind == WorkerJob::Kind::kCheck ? UpdateErrorCode::kNetwork
                                                          : UpdateErrorCode::kDownloadFailed,
                      "WinHTTP could not be opened", session_error};
      outbox_.Push(std::move(report));
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    running_.reset();
  }
}

void UpdateWorker::RunJob(HINTERNET session, const WorkerJob& job) {
  WorkerReport report;
  report.job = job.id;
  report.kind = ReportKindOf(job.kind);
  if (job.kind == WorkerJob::Kind::kCheck) {
    auto outcome = RunCheck(session, settings_, cancel_.get());
    if (auto* error = std::get_if<UpdateError>(&outcome)) {
      report.error = std::move(*error);
    } else {
      report.check = std::move(std::get<CheckReport>(outcome));
    }
  } else {
    // Called from within RunDownload, so capturing `job` by reference stays valid. The outbox
    // collapses waiting runs of these into the latest one.
    const auto progress = [this, &job](uint64_t received) {
      WorkerReport update;
      update.job = job.id;
      update.kind = WorkerReport::Kind::kProgress;
      update.received = received;
      update.total = job.manifest.size;
      outbox_.Push(std::move(update));
    };
    auto outcome =
        RunDownload(session, job.manifest, settings_.updates_folder, cancel_.get(), progress);
    if (auto* error = std::get_if<UpdateError>(&outcome)) {
      report.error = std::move(*error);
    } else {
      report.installer = std::move(std::get<std::unique_ptr<VerifiedInstaller>>(outcome));
    }
  }
  // Pushed after every progress report of the job, so the window sees its finish last.
  outbox_.Push(std::move(report));
}
