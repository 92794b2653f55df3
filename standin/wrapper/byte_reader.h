#ifndef STANDIN_WRAPPER_BYTE_READER_H_
#define STANDIN_WRAPPER_BYTE_READER_H_

#include <cstddef>
#include <cstdint>

namespace flutter {
namespace internal {

// Reads little-endian values from a message. Every read checks what
// remains first and returns false, reading nothing, when it would run past
// the end.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t remaining() const { return size_ - position_; }
  bool at_end() const { return position_ == size_; }

  bool ReadByte(uint8_t* value);
  bool ReadBytes(void* destination, size_t size);
  bool ReadUint16(uint16_t* value);
  bool ReadUint32(uint32_t* value);
  bool ReadUint64(uint64_t* value);
  bool ReadInt32(int32_t* value);
  bool ReadInt64(int64_t* value);
  bool ReadFloat32(float* value);
  bool ReadFloat64(double* value);

  // The counterpart of ByteWriter::WriteSize.
  bool ReadSize(size_t* size);

  // Skips the padding that ByteWriter::WriteAlignment wrote at this offset.
  bool ReadAlignment(size_t alignment);

 private:
  template <typename T>
  bool ReadUnsigned(T* value);

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace internal
}  // namespace flutter

#endif  // STANDIN_WRAPPER_BYTE_READER_H_
