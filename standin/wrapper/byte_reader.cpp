/*
 * Decodes the little-endian values that ByteWriter appends. Each read first compares what it needs
 * against remaining(); on failure it returns false and leaves position_ and the output untouched.
 * Signed and floating values reuse the unsigned reads and reinterpret their bits, and ReadSize and
 * ReadAlignment undo WriteSize and WriteAlignment, so reads must follow the writer's order.
 */
#include "byte_reader.h"

#include <cstring>

#include "size_markers.h"

namespace flutter {
namespace internal {

bool ByteReader::ReadByte(uint8_t* value) {
  if (remaining() < 1) {
    return false;
  }
  *value = data_[position_++];
  return true;
}

bool ByteReader::ReadBytes(void* destination, size_t size) {
  if (remaining() < size) {
    return false;
  }
  // Guarded so that a zero-length read never hands memcpy a possibly null pointer.
  if (size > 0) {
    std::memcpy(destination, data_ + position_, size);
  }
  position_ += size;
  return true;
}

namespace {

// Assembles an unsigned value from sizeof(T) little-endian bytes.
template <typename T>
T LittleEndian(const uint8_t* bytes) {
  T result = 0;
  // Walks from the last byte down, shifting earlier results up: bytes 0x34 0x12 give 0x1234.
  for (size_t i = sizeof(T); i > 0; --i) {
    result = static_cast<T>((result << 8) | bytes[i - 1]);
  }
  return result;
}

}  // namespace

template <typename T>
bool ByteReader::ReadUnsigned(T* value) {
  if (remaining() < sizeof(T)) {
    return false;
  }
  *value = LittleEndian<T>(data_ + position_);
  position_ += sizeof(T);
  return true;
}

bool ByteReader::ReadUint16(uint16_t* value) {
  return ReadUnsigned(value);
}

bool ByteReader::ReadUint32(uint32_t* value) {
  return ReadUnsigned(value);
}

bool ByteReader::ReadUint64(uint64_t* value) {
  return ReadUnsigned(value);
}

bool ByteReader::ReadInt32(int32_t* value) {
  uint32_t bits = 0;
  if (!ReadUint32(&bits)) {
    return false;
  }
  *value = static_cast<int32_t>(bits);
  return true;
}

bool ByteReader::ReadInt64(int64_t* value) {
  uint64_t bits = 0;
  if (!ReadUint64(&bits)) {
    return false;
  }
  *value = static_cast<int64_t>(bits);
  return true;
}

bool ByteReader::ReadFloat32(float* value) {
  uint32_t bits = 0;
  if (!ReadUint32(&bits)) {
    return false;
  }
  // Copies the bits rather than converting the integer's value.
  std::memcpy(value, &bits, sizeof(bits));
  return true;
}

bool ByteReader::ReadFloat64(double* value) {
  uint64_t bits = 0;
  if (!ReadUint64(&bits)) {
    return false;
  }
  std::memcpy(value, &bits, sizeof(bits));
  return true;
}

bool ByteReader::ReadSize(size_t* size) {
  uint8_t first = 0;
  if (!ReadByte(&first)) {
    return false;
  }
  // A small size is the first byte itself; any byte above the 16-bit marker is taken as the 32-bit
  // one.
  if (first < kSize16Marker) {
    *size = first;
    return true;
  }
  if (first == kSize16Marker) {
    uint16_t value = 0;
    if (!ReadUint16(&value)) {
      return false;
    }
    *size = value;
    return true;
  }
  uint32_t value = 0;
  if (!ReadUint32(&value)) {
    return false;
  }
  *size = value;
  return true;
}

bool ByteReader::ReadAlignment(size_t alignment) {
  // Offsets count from data_, which must be the start of the message the writer padded. Position 5
  // with alignment 8 skips 3 bytes to reach 8.
  const size_t misalignment = position_ % alignment;
  if (misalignment == 0) {
    return true;
  }
  const size_t padding = alignment - misalignment;
  if (remaining() < padding) {
    return false;
  }
  position_ += padding;
  return true;
}

}  // namespace internal
}  // namespace flutter
