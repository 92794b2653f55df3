#include "update/update_outbox.h"

void UpdateOutbox::Push(WorkerReport report) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (report.kind == WorkerReport::Kind::kProgress && !reports_.empty() &&
      reports_.back().kind == WorkerReport::Kind::kProgress && reports_.back().job == report.job) {
    reports_.back() = std::move(report);
  } else {
    reports_.push_back(std::move(report));
  }
  if (!posted_) {
    // A full queue or a window already gone: the next report tries again,
    // and TakeAll finds everything either way.
    posted_ = ::PostMessageW(window_, message_, 0, 0) != FALSE;
  }
}

std::vector<WorkerReport> UpdateOutbox::TakeAll() {
  const std::lock_guard<std::mutex> lock(mutex_);
  posted_ = false;
  std::vector<WorkerReport> taken;
  taken.reserve(reports_.size());
  for (WorkerReport& report : reports_) {
    taken.push_back(std::move(report));
  }
  reports_.clear();
  return taken;
}
