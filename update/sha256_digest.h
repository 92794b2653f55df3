// A SHA-256 digest as a value: what a manifest promises and a download is checked against.
#ifndef UPDATE_SHA256_DIGEST_H_
#define UPDATE_SHA256_DIGEST_H_

#include <array>
#include <cstdint>

using Sha256Digest = std::array<uint8_t, 32>;

#endif  // UPDATE_SHA256_DIGEST_H_
