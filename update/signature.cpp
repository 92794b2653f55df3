/*
 * Checks an ECDSA P-256 signature over the SHA-256 of the exact manifest bytes using the Windows
 * CNG API. The key arrives as an uncompressed point and is rebuilt into the ECC public-key blob
 * the API imports. The decoded 64-byte signature is then verified against the digest. Each failing
 * step returns false.
 */
#include "update/signature.h"

#include <windows.h>

#include <bcrypt.h>

#include <array>
#include <cstring>
#include <optional>

#include "common/unique_handle.h"
#include "update/base64.h"

namespace {

constexpr size_t kCoordinateBytes = 32;
constexpr size_t kSha256Bytes = 32;

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Hashes the whole manifest in one call; the caller first checks that its length fits ULONG.
std::optional<std::array<uint8_t, kSha256Bytes>> HashManifest(std::string_view manifest) {
  UniqueBCryptAlgorithm sha256;
  if (!Succeeded(
          ::BCryptOpenAlgorithmProvider(sha256.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return std::nullopt;
  }
  std::array<uint8_t, kSha256Bytes> digest{};
  if (!Succeeded(::BCryptHash(
          sha256.get(), nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(manifest.data())),
          static_cast<ULONG>(manifest.size()), digest.data(), static_cast<ULONG>(digest.size())))) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace

// Each pair of hex digits becomes one byte, high digit first. 130 digits give 65 bytes, so key[0]
// exists when checked, and a first byte other than 0x04 gives an empty key.
std::vector<uint8_t> PublicKeyFromHex(std::string_view hex) {
  if (hex.size() != kPublicKeyBytes * 2) {
    return {};
  }
  std::vector<uint8_t> key;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) {
      return {};
    }
    key.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return key[0] == 0x04 ? key : std::vector<uint8_t>();
}

bool VerifyManifestSignature(const std::vector<uint8_t>& public_key,
                             std::string_view manifest,
                             std::string_view signature_base64) {
  // A manifest is at most 64 KiB, so its length always fits the hash's ULONG.
  if (public_key.size() != kPublicKeyBytes || public_key[0] != 0x04 ||
      manifest.size() > 0xffffffffu) {
    return false;
  }
  std::optional<std::vector<uint8_t>> signature = DecodeBase64(signature_base64);
  // A signature text that fails to decode, or decodes to any length but 64 bytes, is refused
  // before any hashing.
  if (!signature || signature->size() != kSignatureBytes) {
    return false;
  }
  const std::optional<std::array<uint8_t, kSha256Bytes>> digest = HashManifest(manifest);
  if (!digest) {
    return false;
  }

  // BCRYPT_ECCPUBLIC_BLOB: the header, then X and Y without the 0x04 tag.
  std::array<uint8_t, sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinateBytes> blob{};
  // The header's key length is one coordinate's size, 32. The copy below starts at offset 1 of the
  // key, so the 0x04 tag is left out.
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateBytes};
  std::memcpy(blob.data(), &header, sizeof(header));
  std::memcpy(blob.data() + sizeof(header), public_key.data() + 1, 2 * kCoordinateBytes);

  UniqueBCryptAlgorithm ecdsa;
  if (!Succeeded(
          ::BCryptOpenAlgorithmProvider(ecdsa.put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
    return false;
  }
  UniqueBCryptKey key;
  if (!Succeeded(::BCryptImportKeyPair(ecdsa.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.put(),
                                       blob.data(), static_cast<ULONG>(blob.size()), 0))) {
    return false;
  }
  // Copied into a mutable array because the verify call takes a non-const pointer.
  std::array<uint8_t, kSha256Bytes> hash = *digest;
  return ::BCryptVerifySignature(key.get(), nullptr, hash.data(), static_cast<ULONG>(hash.size()),
                                 signature->data(), static_cast<ULONG>(signature->size()),
                                 0) == 0;  // STATUS_SUCCESS; anything else refuses
}
