#ifndef STANDIN_WRAPPER_BYTE_WRITER_H_
#define STANDIN_WRAPPER_BYTE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flutter {
namespace internal {

// Appends little-endian values to a message buffer.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>* buffer) : buffer_(buffer) {}

  void WriteByte(uint8_t value) { buffer_->push_back(value); }
  void WriteBytes(const void* data, size_t size);
  void WriteUint16(uint16_t value);
  void WriteUint32(uint32_t value);
  void WriteUint64(uint64_t value);
  void WriteInt32(int32_t value);
  void WriteInt64(int64_t value);
  void WriteFloat32(float value);
  void WriteFloat64(double value);

  // A count or byte length: one byte below 254, else 254 and a 16-bit value,
  // else 255 and a 32-bit value. False, writing nothing, above 32 bits.
  bool WriteSize(size_t size);

  // Pads with zero bytes until the buffer's length is a multiple of
  // `alignment`; offsets count from the start of the whole message.
  void WriteAlignment(size_t alignment);

 private:
  std::vector<uint8_t>* buffer_;
};

}  // namespace internal
}  // namespace flutter

#endif  // STANDIN_WRAPPER_BYTE_WRITER_H_
