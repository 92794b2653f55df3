/*
 * Downloads the installer named by a manifest into a fresh PartFile and hands back the verified
 * installer or an UpdateError. RunDownload streams the GET body through InstallerBody, which
 * checks the announced length, writes each chunk and reports progress through a ProgressThrottle.
 * RunDownload then turns the HttpOutcome into an error, checks the byte count and lets
 * PartFile::Verify do the hash check. Verify gets a cancel predicate that first calls the test
 * hook. That hook is the one piece of shared state, a function-local static swapped by
 * SetVerificationChunkHook.
 */
#include "update/download_job.h"

#include <utility>

#include "update/http_get.h"
#include "update/update_url.h"

namespace {

VerificationChunkHook& ChunkHook() {
  static VerificationChunkHook hook;
  return hook;
}

UpdateError Error(UpdateErrorCode code, std::string message, uint32_t system_error = 0) {
  return {code, std::move(message), system_error};
}

class InstallerBody : public HttpBody {
 public:
  InstallerBody(PartFile& file, uint64_t size, const ProgressReport& report)
      : file_(file), size_(size), report_(report) {}

  bool Begin(std::optional<uint64_t> content_length) override {
    if (content_length && *content_length != size_) {
      error_ = Error(UpdateErrorCode::kBadDownload,
                     "the server announces " + std::to_string(*content_length) +
                         " bytes, not the manifest's " + std::to_string(size_));
      return false;
    }
    return true;
  }

  // Room is one more than the bytes still missing, capped at SIZE_MAX. With size 10 and 10 written
  // it is 1, so one extra byte reaches Add and fails there at once.
  size_t Room() const override {
    const uint64_t left = size_ - file_.written();
    return left >= SIZE_MAX ? SIZE_MAX : static_cast<size_t>(left + 1);
  }

  bool Add(const uint8_t* data, size_t size) override {
    // Nothing beyond the manifest's size is ever written.
    if (size > size_ - file_.written()) {
      error_ = Error(UpdateErrorCode::kBadDownload,
                     "the installer is longer than the manifest's "
                     "size");
      return false;
    }
    uint32_t system_error = 0;
    if (!file_.Write(data, size, &system_error)) {
      error_ = Error(UpdateErrorCode::kDownloadFailed, "the download could not be written",
                     system_error);
      return false;
    }
    // The first chunk always reports, because the throttle starts with no last time.
    if (throttle_.Due(::GetTickCount64())) {
      report_(file_.written());
    }
    return true;
  }

  const std::optional<UpdateError>& error() const { return error_; }

 private:
  PartFile& file_;
  uint64_t size_;
  const ProgressReport& report_;
  ProgressThrottle throttle_;
  std::optional<UpdateError> error_;
};

}  // namespace

void SetVerificationChunkHook(VerificationChunkHook hook) {
  ChunkHook() = std::move(hook);
}

bool ProgressThrottle::Due(uint64_t now_ms) {
  // Example: with last_ at 1000, a call at 1050 is refused and a call at 1100 is due and becomes
  // the new last_.
  if (last_ && now_ms - *last_ < kProgressIntervalMs) {
    return false;
  }
  last_ = now_ms;
  return true;
}

std::variant<std::unique_ptr<VerifiedInstaller>, UpdateError> RunDownload(
    HINTERNET session,
    const UpdateManifest& manifest,
    const std::wstring& updates_folder,
    HANDLE cancel,
    const ProgressReport& report) {
  const std::optional<UpdateUrl> url = ParseUpdateUrl(manifest.url);
  if (!url) {
    return Error(UpdateErrorCode::kBadManifest, "the installer url is not https");
  }
  auto created = PartFile::Create(updates_folder);
  if (auto* error = std::get_if<UpdateError>(&created)) {
    return std::move(*error);
  }
  const std::unique_ptr<PartFile> file = std::move(std::get<std::unique_ptr<PartFile>>(created));
  InstallerBody body(*file, manifest.size, report);
  const HttpOutcome outcome = HttpGet(session, *url, cancel, body);
  // Every return but the verified one leaves `file` to delete the download.
  switch (outcome.kind) {
    case HttpOutcome::Kind::kComplete:
      break;
    case HttpOutcome::Kind::kCancelled:
      return Error(UpdateErrorCode::kCancelled, "the download was cancelled");
    case HttpOutcome::Kind::kFailed:
      return Error(UpdateErrorCode::kDownloadFailed, "the installer could not be fetched",
                   outcome.error);
    case HttpOutcome::Kind::kRedirect:
      return Error(UpdateErrorCode::kDownloadFailed,
                   "the installer url answered a redirect (HTTP " + std::to_string(outcome.status) +
                       "), which is never followed");
    case HttpOutcome::Kind::kBadStatus:
      return Error(UpdateErrorCode::kDownloadFailed,
                   "the installer url answered HTTP " + std::to_string(outcome.status));
    case HttpOutcome::Kind::kStopped:
      // kStopped comes only from Begin or Add returning false, and each sets error_ first, so the
      // optional holds a value here.
      return *body.error();
  }
  // A body that ends early still comes back kComplete, so its length is checked here.
  if (file->written() != manifest.size) {
    return Error(UpdateErrorCode::kBadDownload, "the download was cut short");
  }
  const VerificationChunkHook& hook = ChunkHook();
  // The predicate runs the hook before polling the event with a zero wait, so a test can set
  // cancel inside the hook and see it take effect on the same chunk.
  return file->Verify(manifest.size, manifest.sha256, [cancel, &hook] {
    if (hook) {
      hook(cancel);
    }
    return ::WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;
  });
}
