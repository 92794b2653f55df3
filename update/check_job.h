// The check, run on the update worker: fetch the manifest and its signature,
// verify, read, and decide whether it is an offer.
#ifndef UPDATE_CHECK_JOB_H_
#define UPDATE_CHECK_JOB_H_

#include <windows.h>

#include <winhttp.h>

#include <optional>
#include <variant>

#include "update/manifest.h"
#include "update/update_error.h"
#include "update/update_events.h"
#include "update/update_settings.h"

inline constexpr size_t kMaxSignatureFileBytes = 4096;

struct CheckReport {
  CheckResult result;
  // The verified manifest when it is an offer; what a download fetches.
  std::optional<UpdateManifest> offer;
};

// An offer is recorded as accepted (its publication time) before it is
// reported, so an older manifest served later is never offered.
std::variant<CheckReport, UpdateError> RunCheck(HINTERNET session,
                                                const UpdateSettings& settings,
                                                HANDLE cancel);

#endif  // UPDATE_CHECK_JOB_H_
