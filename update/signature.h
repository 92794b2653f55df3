// The manifest's detached signature, checked with Windows' own cryptography
// before a byte of the manifest is parsed.
#ifndef UPDATE_SIGNATURE_H_
#define UPDATE_SIGNATURE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// An uncompressed P-256 point: 0x04, then X and Y of 32 bytes each.
inline constexpr size_t kPublicKeyBytes = 65;
// r then s, 32 bytes each, big-endian.
inline constexpr size_t kSignatureBytes = 64;

// The bytes of a key given as hex (either letter case); empty when `hex` is
// not 130 hex digits starting with 04.
std::vector<uint8_t> PublicKeyFromHex(std::string_view hex);

// True when `signature_base64` is the base64 of a 64-byte ECDSA P-256
// signature by `public_key` over the SHA-256 of exactly `manifest`. Any
// other signature text, length or key, and any failure of the system's
// cryptography, is false.
bool VerifyManifestSignature(const std::vector<uint8_t>& public_key,
                             std::string_view manifest,
                             std::string_view signature_base64);

#endif  // UPDATE_SIGNATURE_H_
