/*
 * Runs one update check: RunCheck fetches the manifest and then its detached signature into
 * size-bounded SmallBody buffers, verifies the signature over the raw manifest bytes, reads the
 * manifest, and offers it only when IsOffered accepts its version and publication time against the
 * build and the last accepted time. FetchError turns each fetch that did not complete into an
 * UpdateError, and a fetch stopped by its body counts as too large.
 */
#include "update/check_job.h"

#include <string>

#include "update/accepted_manifests.h"
#include "update/http_get.h"
#include "update/release_order.h"
#include "update/signature.h"
#include "update/update_url.h"

namespace {

// A body kept in memory, refused (unread when its length is announced) once
// it grows beyond `limit`.
class SmallBody : public HttpBody {
 public:
  explicit SmallBody(size_t limit) : limit_(limit) {}

  // An unknown length is let through; Add still enforces the limit as bytes arrive.
  bool Begin(std::optional<uint64_t> content_length) override {
    return !content_length || *content_length <= limit_;
  }
  // One more than still fits; Add refuses any chunk that would pass `limit`.
  size_t Room() const override { return limit_ - bytes_.size() + 1; }
  bool Add(const uint8_t* data, size_t size) override {
    if (bytes_.size() + size > limit_) {
      return false;
    }
    bytes_.append(reinterpret_cast<const char*>(data), size);
    return true;
  }

  const std::string& bytes() const { return bytes_; }

 private:
  size_t limit_;
  std::string bytes_;
};

UpdateError Error(UpdateErrorCode code, std::string message, uint32_t system_error = 0) {
  return {code, std::move(message), system_error};
}

// The error for a fetch that did not complete, or nullopt when it did.
std::optional<UpdateError> FetchError(const HttpOutcome& outcome,
                                      const char* what,
                                      UpdateErrorCode too_large_code) {
  const std::string name(what);
  switch (outcome.kind) {
    case HttpOutcome::Kind::kComplete:
      return std::nullopt;
    case HttpOutcome::Kind::kCancelled:
      return Error(UpdateErrorCode::kCancelled, "the check was cancelled");
    case HttpOutcome::Kind::kFailed:
      return Error(UpdateErrorCode::kNetwork, "the " + name + " could not be fetched",
                   outcome.error);
    case HttpOutcome::Kind::kRedirect:
      return Error(UpdateErrorCode::kNetwork, "the " + name + " answered a redirect (HTTP " +
                                                  std::to_string(outcome.status) +
                                                  "), which is never followed");
    case HttpOutcome::Kind::kBadStatus:
      return Error(UpdateErrorCode::kNetwork,
                   "the " + name + " answered HTTP " + std::to_string(outcome.status));
    case HttpOutcome::Kind::kStopped:
      break;
  }
  // Only a body that grew too large stops a small fetch.
  const size_t limit =
      too_large_code == UpdateErrorCode::kBadManifest ? kMaxManifestBytes : kMaxSignatureFileBytes;
  // Which limit is named follows from the error code: kBadManifest means the manifest's fetch, any
  // other code the signature's.
  return Error(too_large_code,
               "the " + name + " is larger than " + std::to_string(limit) + " bytes");
}

}  // namespace

std::variant<CheckReport, UpdateError> RunCheck(HINTERNET session,
                                                const UpdateSettings& settings,
                                                HANDLE cancel) {
  const std::optional<UpdateUrl> manifest_url = ParseUpdateUrl(settings.feed_url);
  // The signature lives beside the feed, at the same URL with ".sig" appended; both must parse or
  // nothing is fetched.
  const std::optional<UpdateUrl> signature_url = ParseUpdateUrl(settings.feed_url + ".sig");
  if (!manifest_url || !signature_url) {
    return Error(UpdateErrorCode::kNetwork, "the feed url is not https");
  }

  SmallBody manifest(kMaxManifestBytes);
  // The signature is fetched only after the manifest arrived whole; either failure returns before
  // anything is verified.
  if (auto error = FetchError(HttpGet(session, *manifest_url, cancel, manifest), "manifest",
                              UpdateErrorCode::kBadManifest)) {
    return *error;
  }
  SmallBody signature(kMaxSignatureFileBytes);
  if (auto error = FetchError(HttpGet(session, *signature_url, cancel, signature), "signature",
                              UpdateErrorCode::kBadSignature)) {
    return *error;
  }

  // Nothing of the manifest is read before its signature has verified.
  if (!VerifyManifestSignature(settings.public_key, manifest.bytes(), signature.bytes())) {
    return Error(UpdateErrorCode::kBadSignature, "the manifest's signature does not verify");
  }
  std::string problem;
  // On failure `problem` holds ReadManifest's reason, which becomes the error's message.
  std::optional<UpdateManifest> read = ReadManifest(manifest.bytes(), &problem);
  if (!read) {
    return Error(UpdateErrorCode::kBadManifest, problem);
  }

  CheckReport report;
  // A missing or malformed stored time reaches IsOffered as nullopt.
  const std::optional<std::string> accepted = ReadAcceptedPublished();
  if (!IsOffered(read->version, read->published, settings.build_version,
                 accepted ? std::optional<std::string_view>(*accepted) : std::nullopt)) {
    // Not an offer: the report keeps a default-constructed result and no offer, and nothing is
    // recorded.
    return report;
  }
  // A refused write leaves an older manifest acceptable later; the offer
  // itself is sound.
  (void)RecordAcceptedPublished(read->published);
  // The result copies the version and notes before the manifest is moved into the offer.
  report.result = {true, read->version, read->notes};
  report.offer = std::move(read);
  return report;
}
