// SHA-1 of a byte string, computed here rather than through bcrypt.dll:
// the tray icon's GUID is formed at every first start, and mapping bcrypt
// there costs start-up time and memory (under Wine it brings in the TLS
// libraries). Only for naming, never for checking what came from outside.
#ifndef TRAY_SHA1_H_
#define TRAY_SHA1_H_

#include <array>
#include <cstddef>
#include <cstdint>

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest Sha1(const uint8_t* data, size_t size);

#endif  // TRAY_SHA1_H_
