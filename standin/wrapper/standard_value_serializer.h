#ifndef STANDIN_WRAPPER_STANDARD_VALUE_SERIALIZER_H_
#define STANDIN_WRAPPER_STANDARD_VALUE_SERIALIZER_H_

#include <cstddef>

#include "byte_reader.h"
#include "byte_writer.h"
#include "flutter/encodable_value.h"

namespace flutter {
namespace internal {

// Lists and maps nest at most this deep, both ways.
constexpr size_t kMaxNestingDepth = 64;

// False for a custom value, a size beyond 32 bits or too deep a nesting;
// the writer then holds a partial value.
bool WriteValue(const EncodableValue& value, ByteWriter* writer);

// False for anything but one well-formed value at the reader's position.
bool ReadValue(ByteReader* reader, EncodableValue* value);

}  // namespace internal
}  // namespace flutter

#endif  // STANDIN_WRAPPER_STANDARD_VALUE_SERIALIZER_H_
