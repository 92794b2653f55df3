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
  if (size > 0) {
    std::memcpy(destination, data_ + position_, size);
  }
  position_ += size;
  return true;
}

bool ByteReader::ReadUint16(uint16_t* value) {
  if (remaining() < 2) {
    return false;
  }
  *value = static_cast<uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
  position_ += 2;
  return true;
}

bool ByteReader::ReadUint32(uint32_t* value) {
  if (remaining() < 4) {
    return false;
  }
  uint32_t result = 0;
  for (int i = 3; i >= 0; --i) {
    result = (result << 8) | data_[position_ + i];
  }
  position_ += 4;
  *value = result;
  return true;
}

bool ByteReader::ReadUint64(uint64_t* value) {
  if (remaining() < 8) {
    return false;
  }
  uint64_t result = 0;
  for (int i = 7; i >= 0; --i) {
    result = (result << 8) | data_[position_ + i];
  }
  position_ += 8;
  *value = result;
  return true;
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
