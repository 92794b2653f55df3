/*
 * Encodes values by appending them to the caller's vector, least significant byte first. Signed
 * values are written as their unsigned bits and floats as their bit patterns, and WriteSize and
 * WriteAlignment produce the forms that ByteReader::ReadSize and ReadAlignment expect.
 */
#include "byte_writer.h"

#include <cstring>

#include "size_markers.h"

namespace flutter {
namespace internal {

void ByteWriter::WriteBytes(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  buffer_->insert(buffer_->end(), bytes, bytes + size);
}

namespace {

// Appends sizeof(T) bytes of an unsigned value, least significant first.
template <typename T>
void AppendLittleEndian(std::vector<uint8_t>* buffer, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    // Shifting by 8*i picks byte i, so 0x1234 as uint16_t appends 0x34 then 0x12.
    buffer->push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

}  // namespace

void ByteWriter::WriteUint16(uint16_t value) {
  AppendLittleEndian(buffer_, value);
}

void ByteWriter::WriteUint32(uint32_t value) {
  AppendLittleEndian(buffer_, value);
}

void ByteWriter::WriteUint64(uint64_t value) {
  AppendLittleEndian(buffer_, value);
}

void ByteWriter::WriteInt32(int32_t value) {
  WriteUint32(static_cast<uint32_t>(value));
}

void ByteWriter::WriteInt64(int64_t value) {
  WriteUint64(static_cast<uint64_t>(value));
}

void ByteWriter::WriteFloat32(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  WriteUint32(bits);
}

void ByteWriter::WriteFloat64(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  WriteUint64(bits);
}

bool ByteWriter::WriteSize(size_t size) {
  if (size < kSize16Marker) {
    WriteByte(static_cast<uint8_t>(size));
  } else if (size <= 0xFFFF) {
    WriteByte(kSize16Marker);
    WriteUint16(static_cast<uint16_t>(size));
  } else if (static_cast<uint64_t>(size) <= 0xFFFFFFFFu) {
    WriteByte(kSize32Marker);
    WriteUint32(static_cast<uint32_t>(size));
  } else {
    return false;
  }
  return true;
}

void ByteWriter::WriteAlignment(size_t alignment) {
  // Counts the whole buffer, so the buffer must hold the message from its start; a length of 5
  // with alignment 8 appends 3 zeros.
  while (buffer_->size() % alignment != 0) {
    WriteByte(0);
  }
}

}  // namespace internal
}  // namespace flutter
