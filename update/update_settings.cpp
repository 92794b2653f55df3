/*
 * Builds the update engine's settings from the values compiled into this build, or none when the
 * build's feed is empty.
 */
#include "update/update_settings.h"

#include "update/build_settings.h"
#include "update/download_file.h"
#include "update/signature.h"

std::optional<UpdateSettings> BuildUpdateSettings() {
  if (kBuildUpdateFeed[0] == '\0') {
    return std::nullopt;
  }
  return UpdateSettings{kBuildUpdateFeed, PublicKeyFromHex(kBuildUpdatePublicKey), kBuildVersion,
                        UpdatesFolder()};
}
