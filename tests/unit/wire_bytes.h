// Building expected wire bytes by hand in codec and channel tests.
#ifndef TESTS_UNIT_WIRE_BYTES_H_
#define TESTS_UNIT_WIRE_BYTES_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

inline Bytes Ascii(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

#endif  // TESTS_UNIT_WIRE_BYTES_H_
