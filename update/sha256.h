// SHA-256 over data that arrives in pieces (a download as it is read back).
#ifndef UPDATE_SHA256_H_
#define UPDATE_SHA256_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/unique_handle.h"
#include "update/sha256_digest.h"

class Sha256Hasher {
 public:
  Sha256Hasher();

  // False once the system's hash has failed; the digest is then nullopt.
  bool Add(const void* data, size_t size);
  std::optional<Sha256Digest> Finish();

 private:
  UniqueBCryptAlgorithm algorithm_;
  UniqueBCryptHash hash_;
  bool failed_ = false;
};

#endif  // UPDATE_SHA256_H_
