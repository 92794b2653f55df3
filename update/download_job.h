// The download, run on the update worker: the installer named by a verified
// manifest, into a new .part file, stopped at once beyond the manifest's
// size, then checked and renamed.
#ifndef UPDATE_DOWNLOAD_JOB_H_
#define UPDATE_DOWNLOAD_JOB_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "update/download_file.h"
#include "update/manifest.h"
#include "update/update_error.h"

inline constexpr uint64_t kProgressIntervalMs = 100;

// At most one progress report per kProgressIntervalMs.
class ProgressThrottle {
 public:
  // True, and remembered, when a report at `now_ms` is due.
  bool Due(uint64_t now_ms);

 private:
  std::optional<uint64_t> last_;
};

// Called with the bytes received so far, at most 10 times a second.
using ProgressReport = std::function<void(uint64_t received)>;

// Called on the worker with the job's cancel event after each chunk the
// verification reads, before it asks the event. Set only by tests, while no
// download runs, to hold the verification there; an empty function (the
// default) calls nothing.
using VerificationChunkHook = std::function<void(HANDLE cancel)>;
void SetVerificationChunkHook(VerificationChunkHook hook);

std::variant<std::unique_ptr<VerifiedInstaller>, UpdateError> RunDownload(
    HINTERNET session,
    const UpdateManifest& manifest,
    const std::wstring& updates_folder,
    HANDLE cancel,
    const ProgressReport& report);

#endif  // UPDATE_DOWNLOAD_JOB_H_
