/*
 * Wraps the system's SHA-256 hash object: the constructor opens it, Add feeds data and Finish
 * yields the digest. One failed flag, once set, makes every later Add false and Finish nullopt.
 */
#include "update/sha256.h"

#include <algorithm>

Sha256Hasher::Sha256Hasher() {
  failed_ =
      ::BCryptOpenAlgorithmProvider(algorithm_.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0 ||
      ::BCryptCreateHash(algorithm_.get(), hash_.put(), nullptr, 0, nullptr, 0, 0) < 0;
}

bool Sha256Hasher::Add(const void* data, size_t size) {
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (!failed_ && size > 0) {
    // At most 0x40000000 bytes go to each call, so the length fits ULONG.
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(size, 0x40000000));
    failed_ = ::BCryptHashData(hash_.get(), bytes, piece, 0) < 0;
    bytes += piece;
    size -= piece;
  }
  return !failed_;
}

std::optional<Sha256Digest> Sha256Hasher::Finish() {
  Sha256Digest digest{};
  if (failed_ ||
      ::BCryptFinishHash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0) < 0) {
    failed_ = true;
    return std::nullopt;
  }
  return digest;
}
