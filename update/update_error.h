// Why an update step failed, as the application will be told.
#ifndef UPDATE_UPDATE_ERROR_H_
#define UPDATE_UPDATE_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/log_format.h"

enum class UpdateErrorCode {
  kUpdatesOff,      // the build has no feed
  kNetwork,         // the feed could not be fetched
  kBadSignature,    // the manifest's signature does not verify
  kBadManifest,     // a verified manifest that breaks a rule
  kDownloadFailed,  // the installer could not be fetched or stored
  kBadDownload,     // the installer's size or SHA-256 is not the manifest's
  kCancelled,       // cancelled, or the window is going
  kNoUpdate,        // nothing verified to download or install
  kInstallFailed,   // the verified installer could not be started
  kNotInstalled,    // this copy is not the one this user's installation runs
};

struct UpdateError {
  UpdateErrorCode code = UpdateErrorCode::kNetwork;
  // What is wrong, in lower-case English; never a url's query.
  std::string message;
  // The WinHTTP or Win32 error behind it, or 0.
  uint32_t system_error = 0;
};

// The error's name on the channel and in the log: "updates_off", "network", ...
LogLiteral UpdateErrorLiteral(UpdateErrorCode code);
std::string_view UpdateErrorName(UpdateErrorCode code);

#endif  // UPDATE_UPDATE_ERROR_H_
