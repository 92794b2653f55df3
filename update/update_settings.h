// What the update engine needs to know about this build.
#ifndef UPDATE_UPDATE_SETTINGS_H_
#define UPDATE_UPDATE_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UpdateSettings {
  // The manifest's url; its signature is at the same url with ".sig" added.
  std::string feed_url;
  // The uncompressed P-256 point the manifests are signed with.
  std::vector<uint8_t> public_key;
  // This build's version, "1.0.0".
  std::string build_version;
  // Where downloads go, one fresh folder each.
  std::wstring updates_folder;
};

// The build's settings (TOVARIN_UPDATE_FEED, TOVARIN_UPDATE_PUBLIC_KEY and
// the project's version) with downloads under %LOCALAPPDATA%; nullopt when
// the build has no feed, which turns updates off.
std::optional<UpdateSettings> BuildUpdateSettings();

#endif  // UPDATE_UPDATE_SETTINGS_H_
