// What the update engine tells the window's thread: plain values, taken from
// Updater::TakeEvents when its message arrives.
#ifndef UPDATE_UPDATE_EVENTS_H_
#define UPDATE_UPDATE_EVENTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "update/update_error.h"

using UpdateJobId = uint64_t;

struct CheckResult {
  bool available = false;
  // The offered release; empty when none is available.
  std::string version;
  std::string notes;
};

// A download's progress, at most 10 a second; `total` is the manifest's size.
struct UpdateProgress {
  UpdateJobId job = 0;
  uint64_t received = 0;
  uint64_t total = 0;
};

struct CheckFinished {
  UpdateJobId job = 0;
  std::variant<CheckResult, UpdateError> outcome;
};

// Success when `error` is empty: the installer is verified and kept for
// Updater::Install.
struct DownloadFinished {
  UpdateJobId job = 0;
  std::optional<UpdateError> error;
};

using UpdateEvent = std::variant<UpdateProgress, CheckFinished, DownloadFinished>;

// Told, on the window's thread, what the update engine has found.
class UpdateListener {
 public:
  virtual void OnUpdateEvent(UpdateEvent event) = 0;

 protected:
  ~UpdateListener() = default;
};

#endif  // UPDATE_UPDATE_EVENTS_H_
