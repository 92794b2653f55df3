/*
 * Converts an EncodableValue to the standard codec's bytes and back, writing each value as one
 * type byte followed by its payload. For writing, ValueWriter is visited over the value's variant;
 * its overloads write each alternative and recurse into lists and maps through a copy whose depth
 * is one higher. For reading, ReadValueAtDepth dispatches on the type byte to the list and map
 * readers, which call it back one level deeper. Both directions stop at kMaxNestingDepth. The
 * reader also checks each size against the unread bytes before it allocates, so a bogus size fails
 * instead of reserving memory.
 */
#include "standard_value_serializer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace flutter {
namespace internal {
namespace {

// These numbers are the encoded type bytes, so renumbering one changes both what is written and
// what the reader accepts.
enum TypeByte : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kLargeInt = 5,
  kFloat64 = 6,
  kString = 7,
  kUint8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};

// Returning false aborts the whole write, and the bytes already written stay in the ByteWriter.
class ValueWriter {
 public:
  ValueWriter(ByteWriter* writer, size_t depth) : writer_(writer), depth_(depth) {}

  bool operator()(std::monostate) const {
    writer_->WriteByte(kNull);
    return true;
  }

  bool operator()(bool value) const {
    writer_->WriteByte(value ? kTrue : kFalse);
    return true;
  }

  bool operator()(int32_t value) const {
    writer_->WriteByte(kInt32);
    writer_->WriteInt32(value);
    return true;
  }

  bool operator()(int64_t value) const {
    writer_->WriteByte(kInt64);
    writer_->WriteInt64(value);
    return true;
  }

  // The writer aligns to sizeof(double) after the type byte, and the reader calls ReadAlignment
  // with the same size, so the two calls must stay paired.
  bool operator()(double value) const {
    writer_->WriteByte(kFloat64);
    writer_->WriteAlignment(sizeof(double));
    writer_->WriteFloat64(value);
    return true;
  }

  // Written as a size followed by the raw bytes, with no terminator.
  bool operator()(const std::string& value) const {
    writer_->WriteByte(kString);
    return WriteBytes(value.data(), value.size());
  }

  bool operator()(const std::vector<uint8_t>& value) const {
    writer_->WriteByte(kUint8List);
    return WriteBytes(value.data(), value.size());
  }

  bool operator()(const std::vector<int32_t>& value) const {
    return WriteTypedList(kInt32List, value, &ByteWriter::WriteInt32);
  }

  bool operator()(const std::vector<int64_t>& value) const {
    return WriteTypedList(kInt64List, value, &ByteWriter::WriteInt64);
  }

  bool operator()(const std::vector<double>& value) const {
    return WriteTypedList(kFloat64List, value, &ByteWriter::WriteFloat64);
  }

  bool operator()(const std::vector<float>& value) const {
    return WriteTypedList(kFloat32List, value, &ByteWriter::WriteFloat32);
  }

  // The top-level container is written at depth 0. So 64 nested lists or maps pass, and a 65th
  // fails before its type byte is written.
  bool operator()(const EncodableList& list) const {
    if (depth_ >= kMaxNestingDepth) {
      return false;
    }
    writer_->WriteByte(kList);
    if (!writer_->WriteSize(list.size())) {
      return false;
    }
    const ValueWriter inner(writer_, depth_ + 1);
    for (const EncodableValue& element : list) {
      if (!inner.Write(element)) {
        return false;
      }
    }
    return true;
  }

  // Each entry is written as its key and then its value, in the map's own iteration order.
  bool operator()(const EncodableMap& map) const {
    if (depth_ >= kMaxNestingDepth) {
      return false;
    }
    writer_->WriteByte(kMap);
    if (!writer_->WriteSize(map.size())) {
      return false;
    }
    const ValueWriter inner(writer_, depth_ + 1);
    for (const auto& [key, value] : map) {
      if (!inner.Write(key) || !inner.Write(value)) {
        return false;
      }
    }
    return true;
  }

  // There is no encoding for custom values, so any value that holds one, however deeply nested,
  // fails the whole write.
  bool operator()(const CustomEncodableValue&) const { return false; }

  // The cast to EncodableVariant lets std::visit choose the operator() overload that matches the
  // alternative held.
  bool Write(const EncodableValue& value) const {
    return std::visit(*this, static_cast<const EncodableVariant&>(value));
  }

 private:
  // Stops before the payload when WriteSize rejects the size.
  bool WriteBytes(const void* data, size_t size) const {
    if (!writer_->WriteSize(size)) {
      return false;
    }
    writer_->WriteBytes(data, size);
    return true;
  }

  template <typename Element>
  bool WriteTypedList(TypeByte type,
                      const std::vector<Element>& list,
                      void (ByteWriter::*write_element)(Element)) const {
    writer_->WriteByte(type);
    if (!writer_->WriteSize(list.size())) {
      return false;
    }
    // Alignment comes after the size and before the first element, matching ReadTypedList's
    // ReadAlignment between its size and its elements.
    writer_->WriteAlignment(sizeof(Element));
    for (Element element : list) {
      (writer_->*write_element)(element);
    }
    return true;
  }

  ByteWriter* writer_;
  size_t depth_;
};

// Comparing the size with the unread bytes first keeps a bogus size from allocating a huge string
// before ReadBytes would fail.
bool ReadString(ByteReader* reader, EncodableValue* value) {
  size_t size = 0;
  if (!reader->ReadSize(&size) || size > reader->remaining()) {
    return false;
  }
  std::string text(size, '\0');
  if (!reader->ReadBytes(text.data(), size)) {
    return false;
  }
  *value = EncodableValue(std::move(text));
  return true;
}

bool ReadUint8List(ByteReader* reader, EncodableValue* value) {
  size_t size = 0;
  if (!reader->ReadSize(&size) || size > reader->remaining()) {
    return false;
  }
  std::vector<uint8_t> bytes(size);
  if (!reader->ReadBytes(bytes.data(), size)) {
    return false;
  }
  *value = EncodableValue(std::move(bytes));
  return true;
}

// The count is bounded by the unread bytes divided by the element size. Example: with 10 bytes
// left after alignment, an int32 list may claim at most 2 elements (10 / 4), and a claim of 3
// fails before the vector is built.
template <typename Element>
bool ReadTypedList(ByteReader* reader,
                   bool (ByteReader::*read_element)(Element*),
                   EncodableValue* value) {
  size_t count = 0;
  if (!reader->ReadSize(&count) || !reader->ReadAlignment(sizeof(Element)) ||
      count > reader->remaining() / sizeof(Element)) {
    return false;
  }
  std::vector<Element> list(count);
  for (Element& element : list) {
    if (!(reader->*read_element)(&element)) {
      return false;
    }
  }
  *value = EncodableValue(std::move(list));
  return true;
}

bool ReadValueAtDepth(ByteReader* reader, EncodableValue* value, size_t depth);

bool ReadList(ByteReader* reader, EncodableValue* value, size_t depth) {
  size_t count = 0;
  // Every element takes at least one byte.
  if (depth >= kMaxNestingDepth || !reader->ReadSize(&count) || count > reader->remaining()) {
    return false;
  }
  EncodableList list;
  // Thanks to the bound, reserve never asks for more elements than there are unread bytes.
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    EncodableValue element;
    if (!ReadValueAtDepth(reader, &element, depth + 1)) {
      return false;
    }
    list.push_back(std::move(element));
  }
  *value = EncodableValue(std::move(list));
  return true;
}

bool ReadMap(ByteReader* reader, EncodableValue* value, size_t depth) {
  size_t count = 0;
  // Each entry is a key and a value of at least one byte each, hence the bound of half the unread
  // bytes: 7 bytes left allow at most 3 entries.
  if (depth >= kMaxNestingDepth || !reader->ReadSize(&count) || count > reader->remaining() / 2) {
    return false;
  }
  EncodableMap map;
  for (size_t i = 0; i < count; ++i) {
    EncodableValue key;
    EncodableValue entry;
    if (!ReadValueAtDepth(reader, &key, depth + 1) ||
        !ReadValueAtDepth(reader, &entry, depth + 1)) {
      return false;
    }
    // A repeated key keeps its last value.
    map.insert_or_assign(std::move(key), std::move(entry));
  }
  *value = EncodableValue(std::move(map));
  return true;
}

// Every branch assigns value only after its whole payload has been read, so on false the value
// passed in is left unchanged.
bool ReadValueAtDepth(ByteReader* reader, EncodableValue* value, size_t depth) {
  uint8_t type = 0;
  if (!reader->ReadByte(&type)) {
    return false;
  }
  switch (type) {
    case kNull:
      *value = EncodableValue();
      return true;
    case kTrue:
      *value = EncodableValue(true);
      return true;
    case kFalse:
      *value = EncodableValue(false);
      return true;
    case kInt32: {
      int32_t number = 0;
      if (!reader->ReadInt32(&number)) {
        return false;
      }
      *value = EncodableValue(number);
      return true;
    }
    case kInt64: {
      int64_t number = 0;
      if (!reader->ReadInt64(&number)) {
        return false;
      }
      *value = EncodableValue(number);
      return true;
    }
    case kFloat64: {
      double number = 0;
      if (!reader->ReadAlignment(sizeof(double)) || !reader->ReadFloat64(&number)) {
        return false;
      }
      *value = EncodableValue(number);
      return true;
    }
    // kLargeInt has the string layout and comes back as a string, not a number; ValueWriter never
    // writes this type.
    case kLargeInt:
    case kString:
      return ReadString(reader, value);
    case kUint8List:
      return ReadUint8List(reader, value);
    case kInt32List:
      return ReadTypedList<int32_t>(reader, &ByteReader::ReadInt32, value);
    case kInt64List:
      return ReadTypedList<int64_t>(reader, &ByteReader::ReadInt64, value);
    case kFloat64List:
      return ReadTypedList<double>(reader, &ByteReader::ReadFloat64, value);
    case kFloat32List:
      return ReadTypedList<float>(reader, &ByteReader::ReadFloat32, value);
    case kList:
      return ReadList(reader, value, depth);
    case kMap:
      return ReadMap(reader, value, depth);
    // Any type byte above 14 fails the read.
    default:
      return false;
  }
}

}  // namespace

// Both entry points start at depth 0, so the top-level container counts as the first of the
// kMaxNestingDepth levels.
bool WriteValue(const EncodableValue& value, ByteWriter* writer) {
  return ValueWriter(writer, 0).Write(value);
}

bool ReadValue(ByteReader* reader, EncodableValue* value) {
  return ReadValueAtDepth(reader, value, 0);
}

}  // namespace internal
}  // namespace flutter
