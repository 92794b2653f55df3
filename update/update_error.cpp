/*
 * Maps each update error code to the fixed lower-case name used on the channel and in the log.
 * UpdateErrorName hands out the same text as a view.
 */
#include "update/update_error.h"

LogLiteral UpdateErrorLiteral(UpdateErrorCode code) {
  switch (code) {
    case UpdateErrorCode::kUpdatesOff:
      return "updates_off";
    case UpdateErrorCode::kNetwork:
      return "network";
    case UpdateErrorCode::kBadSignature:
      return "bad_signature";
    case UpdateErrorCode::kBadManifest:
      return "bad_manifest";
    case UpdateErrorCode::kDownloadFailed:
      return "download_failed";
    case UpdateErrorCode::kBadDownload:
      return "bad_download";
    case UpdateErrorCode::kCancelled:
      return "cancelled";
    case UpdateErrorCode::kNoUpdate:
      return "no_update";
    case UpdateErrorCode::kInstallFailed:
      return "install_failed";
    case UpdateErrorCode::kNotInstalled:
      return "not_installed";
  }
  // Reached only by a value outside the enumerators. It gets the name of UpdateError's default
  // code.
  return "network";
}

std::string_view UpdateErrorName(UpdateErrorCode code) {
  return UpdateErrorLiteral(code).view();
}
