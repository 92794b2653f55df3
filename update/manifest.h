// The update manifest: a small UTF-8 JSON object, read only after its
// signature has verified.
//   {"version": "1.2.0", "published": "2025-01-05T10:00:00Z",
//    "url": "https://.../Tovarin-1.2.0-setup.exe", "sha256": "<64 hex>",
//    "size": 123456, "notes": "..."}
// "notes" may be left out; other members are ignored.
#ifndef UPDATE_MANIFEST_H_
#define UPDATE_MANIFEST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/sha256_digest.h"

// Larger manifests are refused unread.
inline constexpr size_t kMaxManifestBytes = size_t{64} * 1024;

struct UpdateManifest {
  std::string version;
  std::string published;
  std::string url;
  Sha256Digest sha256{};
  uint64_t size = 0;
  std::string notes;
};

// The manifest in `bytes`, or nullopt with `problem` naming what is wrong
// ("url is not https ...", "sha256 is not 64 hex digits", "missing size").
std::optional<UpdateManifest> ReadManifest(std::string_view bytes, std::string* problem);

#endif  // UPDATE_MANIFEST_H_
