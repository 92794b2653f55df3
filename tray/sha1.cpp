/*
 * Computes a SHA-1 digest in one pass. Sha1 hands each whole 64-byte block of the input straight
 * to Compress, then builds one or two padded tail blocks in a local buffer and compresses those
 * too. Compress folds one block into the five-word running state, which starts from the standard
 * initial values and is finally written out big-endian as the 20-byte digest.
 */
#include "tray/sha1.h"

#include <cstring>

namespace {

constexpr size_t kBlockBytes = 64;

uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

void Compress(std::array<uint32_t, 5>& state, const uint8_t* block) {
  uint32_t w[80];
  for (size_t i = 0; i < 16; ++i) {
    // Each block is read as sixteen big-endian 32-bit words.
    w[i] = (static_cast<uint32_t>(block[4 * i]) << 24) |
           (static_cast<uint32_t>(block[4 * i + 1]) << 16) |
           (static_cast<uint32_t>(block[4 * i + 2]) << 8) | block[4 * i + 3];
  }
  for (int i = 16; i < 80; ++i) {
    w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f;
    uint32_t k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    const uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

Sha1Digest Sha1(const uint8_t* data, size_t size) {
  std::array<uint32_t, 5> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  size_t whole = size - size % kBlockBytes;
  for (size_t offset = 0; offset < whole; offset += kBlockBytes) {
    Compress(state, data + offset);
  }
  // The rest, a 1 bit, zeros, and the length in bits: one block or two.
  uint8_t tail[2 * kBlockBytes] = {};
  const size_t rest = size - whole;
  if (rest > 0) {
    std::memcpy(tail, data + whole, rest);
  }
  tail[rest] = 0x80;
  // The 1 bit and the 8-byte length need 9 bytes after the rest. With 55 bytes left over they fit
  // in one block (55 + 9 = 64); with 56 they do not, so the length goes to the end of a second
  // block.
  const size_t tail_bytes = rest + 1 + 8 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
  const uint64_t bits = static_cast<uint64_t>(size) * 8;
  for (int i = 0; i < 8; ++i) {
    tail[tail_bytes - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  for (size_t offset = 0; offset < tail_bytes; offset += kBlockBytes) {
    Compress(state, tail + offset);
  }
  Sha1Digest digest{};
  for (size_t i = 0; i < digest.size(); ++i) {
    // Each word is written out big-endian: byte 5, for example, is the second-highest byte of
    // state[1] (shift 24 - 8 = 16).
    digest[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  }
  return digest;
}
