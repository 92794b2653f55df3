// Taking the folders out of a minidump: a small dump laid out by hand, and
// every way of cutting it short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/dump_paths.h"

namespace {

// memcpy copies the 32-bit field in host byte order at any alignment.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  std::memcpy(bytes.data() + at, &value, sizeof(value));
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof(value));
  return value;
}

// Returns the offset where the appended bytes begin, which the dump then stores as that record's
// position.
size_t Append(std::vector<uint8_t>& bytes, const void* data, size_t size) {
  const size_t at = bytes.size();
  bytes.insert(bytes.end(), static_cast<const uint8_t*>(data),
               static_cast<const uint8_t*>(data) + size);
  return at;
}

// Header, a directory of two streams (the module list and Wine's own), one
// module named by a full path with a CodeView record naming its program
// database by a full path.
struct SmallDump {
  // These are the offsets of the records the tests inspect after stripping.
  std::vector<uint8_t> bytes;
  size_t name_rva = 0;
  size_t codeview_rva = 0;
  size_t wine_rva = 0;
  size_t directory = 0;

  SmallDump() {
    // The header is 32 bytes: the field at 8 holds the stream count (2), and the field at 12 the
    // directory's offset. Two 12-byte directory entries follow it.
    bytes.resize(32);
    Put32(bytes, 0, 0x504d444d);
    Put32(bytes, 8, 2);
    directory = bytes.size();
    bytes.resize(bytes.size() + 2 * 12);
    Put32(bytes, 12, static_cast<uint32_t>(directory));

    const std::u16string name = u"C:\\Users\\ann\\AppData\\Local\\Programs\\Tovarin\\tovarin.exe";
    // The length field counts the name's bytes without its terminator. The + 2 appends the 16-bit
    // null as well.
    const uint32_t name_bytes = static_cast<uint32_t>(name.size() * 2);
    name_rva = Append(bytes, &name_bytes, 4);
    Append(bytes, name.data(), name_bytes + 2);

    const std::string pdb = "/home/builder/tovarin/build/tovarin.pdb";
    // The record is a 24-byte fixed part followed by the null-terminated path. The test reads the
    // path back at +24.
    std::vector<uint8_t> codeview(24, 0);
    Put32(codeview, 0, 0x53445352);
    codeview.insert(codeview.end(), pdb.begin(), pdb.end());
    codeview.push_back(0);
    codeview_rva = Append(bytes, codeview.data(), codeview.size());

    // The module list is a 4-byte count and one 108-byte entry. The entry's field at 20 gets the
    // name's position, and its fields at 76 and 80 get the record's size and position.
    std::vector<uint8_t> list(4 + 108, 0);
    Put32(list, 0, 1);
    Put32(list, 4 + 20, static_cast<uint32_t>(name_rva));
    Put32(list, 4 + 76, static_cast<uint32_t>(codeview.size()));
    Put32(list, 4 + 80, static_cast<uint32_t>(codeview_rva));
    const size_t list_rva = Append(bytes, list.data(), list.size());

    const std::string wine = "/home/ann/.wine/drive_c/windows/system32/ntdll.so";
    wine_rva = Append(bytes, wine.data(), wine.size());

    // Each directory entry holds a type, a size and a position. The first gets type 4 for the
    // module list, the second kWineModulesStream.
    Put32(bytes, directory, 4);
    Put32(bytes, directory + 4, static_cast<uint32_t>(list.size()));
    Put32(bytes, directory + 8, static_cast<uint32_t>(list_rva));
    Put32(bytes, directory + 12, kWineModulesStream);
    Put32(bytes, directory + 16, static_cast<uint32_t>(wine.size()));
    Put32(bytes, directory + 20, static_cast<uint32_t>(wine_rva));
  }
};

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(DiagnosticsDumpPathsTest, NamesBecomeBaseNamesAndWinesStreamGoes) {
  SmallDump dump;
  // Stripping should shorten the name's length field to the base name's bytes, cut the path after
  // the fixed part to its base name, and set Wine's stream type to zero.
  ASSERT_TRUE(StripDumpPaths(dump.bytes));

  const uint32_t length = Get32(dump.bytes, dump.name_rva);
  const std::u16string expected = u"tovarin.exe";
  ASSERT_EQ(length, expected.size() * 2);
  EXPECT_EQ(std::memcmp(dump.bytes.data() + dump.name_rva + 4, expected.data(), length), 0);
  // The string constructor stops at the null that ends the path.
  const std::string pdb(reinterpret_cast<const char*>(dump.bytes.data() + dump.codeview_rva + 24));
  EXPECT_EQ(pdb, "tovarin.pdb");
  EXPECT_EQ(Get32(dump.bytes, dump.directory + 12), 0u) << "Wine's stream is marked unused";
  // The first entry is "Users" in UTF-16, zeros between letters, so it needs the explicit length
  // of 10.
  const std::vector<std::string> gone = {std::string("U\0s\0e\0r\0s\0", 10), "builder", "/home",
                                         "drive_c"};
  for (const std::string& text : gone) {
    EXPECT_FALSE(Holds(dump.bytes, text)) << text;
  }
  // Done twice, it changes nothing more.
  const std::vector<uint8_t> once = dump.bytes;
  ASSERT_TRUE(StripDumpPaths(dump.bytes));
  EXPECT_EQ(dump.bytes, once);
}

TEST(DiagnosticsDumpPathsTest, EveryShortenedDumpIsReadWithinItsBounds) {
  const SmallDump whole;
  // Every prefix shorter than the whole, down to zero bytes, must be refused with false rather
  // than read past the vector's end.
  for (size_t size = 0; size < whole.bytes.size(); ++size) {
    std::vector<uint8_t> cut(whole.bytes.begin(), whole.bytes.begin() + size);
    // Some record always lies past the end.
    EXPECT_FALSE(StripDumpPaths(cut)) << size;
  }
  SmallDump lying;
  // A name length near 4 GiB points far past the dump's end.
  Put32(lying.bytes, lying.name_rva, 0xfffffff0);
  EXPECT_FALSE(StripDumpPaths(lying.bytes));
  SmallDump many;
  // 0x20000000 directory entries of 12 bytes each would need over 6 GiB.
  Put32(many.bytes, 8, 0x20000000);
  EXPECT_FALSE(StripDumpPaths(many.bytes));
}

}  // namespace
