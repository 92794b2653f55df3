/*
 * Rewrites a minidump held in memory, in place, so that it keeps only the base names of files. The
 * header gives the stream directory, and each directory entry is dispatched on its type. For the
 * module list, each module's name string and its RSDS CodeView program database name are shortened
 * to the text after the last backslash or slash, and the freed bytes are zeroed. Wine's modules
 * stream is zeroed and its type set to unused. A failing record makes the result false, but the
 * streams that follow are still processed.
 */
#include "diagnostics/dump_paths.h"

#include <cstring>

namespace {

constexpr uint32_t kSignature = 0x504d444d;  // "MDMP"
constexpr uint32_t kUnusedStream = 0;
constexpr uint32_t kModuleListStream = 4;
// Header layout: signature at 0, stream count at 8, directory offset at 12.
constexpr size_t kHeaderSize = 32;
// Each directory entry holds three 32-bit values: type, size and offset.
constexpr size_t kDirectoryEntrySize = 12;
// Within a module record, the name's offset is at kModuleNameRvaOffset, and the CodeView record's
// size and offset sit at kCvRecordOffset and 4 bytes after it.
constexpr size_t kModuleSize = 108;
constexpr size_t kModuleNameRvaOffset = 20;
constexpr size_t kCvRecordOffset = 76;
constexpr uint32_t kCodeViewSignature = 0x53445352;  // "RSDS"
// "RSDS", the GUID and the age come before the name.
constexpr size_t kCodeViewNameOffset = 24;
// Names longer than any path the system allows are not names.
constexpr uint32_t kMaxNameBytes = 65536;

// at is checked first, so dump.size() - at cannot wrap; 64-bit arguments keep sums such as rva + 4
// from overflowing.
bool Fits(const std::vector<uint8_t>& dump, uint64_t at, uint64_t size) {
  return at <= dump.size() && size <= dump.size() - at;
}

// Uses memcpy because offsets in a dump need not be aligned; the caller must already have checked
// the 4 bytes with Fits.
uint32_t Read32(const std::vector<uint8_t>& dump, size_t at) {
  uint32_t value;
  std::memcpy(&value, dump.data() + at, sizeof(value));
  return value;
}

void Write32(std::vector<uint8_t>& dump, size_t at, uint32_t value) {
  std::memcpy(dump.data() + at, &value, sizeof(value));
}

// Both separators count, so Windows paths and Unix-style paths are each cut to their base name.
bool IsSeparator(uint32_t unit) {
  return unit == '\\' || unit == '/';
}

// MINIDUMP_STRING: a byte length, then UTF-16 without it counting the
// terminator.
bool StripStringAt(std::vector<uint8_t>& dump, uint32_t rva) {
  // The length field itself must lie inside the dump before it is read.
  if (!Fits(dump, rva, 4)) {
    return false;
  }
  const uint32_t bytes = Read32(dump, rva);
  // An odd byte count cannot be UTF-16 and is rejected, like a text that runs past the dump.
  if (bytes % 2 != 0 || bytes > kMaxNameBytes || !Fits(dump, uint64_t{rva} + 4, bytes)) {
    return false;
  }
  const size_t text = rva + 4;
  const size_t units = bytes / 2;
  size_t base = 0;
  // base ends one past the last separator: for "C:\x\a.dll" (10 units, separators at 2 and 4) base
  // is 5, so 5 units or 10 bytes are kept.
  for (size_t i = 0; i < units; ++i) {
    const uint32_t unit = dump[text + 2 * i] | dump[text + 2 * i + 1] << 8;
    if (IsSeparator(unit)) {
      base = i + 1;
    }
  }
  const size_t kept = (units - base) * 2;
  // The ranges overlap, hence memmove; with no separator base is 0 and nothing moves.
  std::memmove(dump.data() + text, dump.data() + text + base * 2, kept);
  // The zeroed tail also ends the shortened name with a NUL.
  std::memset(dump.data() + text + kept, 0, bytes - kept);
  Write32(dump, rva, static_cast<uint32_t>(kept));
  return true;
}

// A CodeView record names the program database by a NUL-terminated path.
bool StripCodeViewName(std::vector<uint8_t>& dump, uint32_t size, uint32_t rva) {
  // A size of 0 means the module has no CodeView record, which is not an error.
  if (size == 0) {
    return true;
  }
  if (!Fits(dump, rva, size)) {
    return false;
  }
  // Records that are too short or not RSDS are left untouched but still count as a success.
  if (size <= kCodeViewNameOffset || Read32(dump, rva) != kCodeViewSignature) {
    return true;
  }
  const size_t text = rva + kCodeViewNameOffset;
  const size_t length = size - kCodeViewNameOffset;
  size_t end = 0;
  // The name ends at its first NUL or at the record's end, whichever comes first.
  while (end < length && dump[text + end] != 0) {
    ++end;
  }
  size_t base = 0;
  for (size_t i = 0; i < end; ++i) {
    if (IsSeparator(dump[text + i])) {
      base = i + 1;
    }
  }
  std::memmove(dump.data() + text, dump.data() + text + base, end - base);
  std::memset(dump.data() + text + (end - base), 0, length - (end - base));
  return true;
}

bool StripModuleList(std::vector<uint8_t>& dump, uint32_t size, uint32_t rva) {
  if (size < 4 || !Fits(dump, rva, size)) {
    return false;
  }
  const uint32_t count = Read32(dump, rva);
  // Bounding count by the stream's size keeps every module record inside the stream that Fits
  // checked.
  if (count > (size - 4) / kModuleSize) {
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const size_t module = rva + 4 + size_t{i} * kModuleSize;
    // Stops at the first module that fails, leaving the later modules unstripped.
    if (!StripStringAt(dump, Read32(dump, module + kModuleNameRvaOffset)) ||
        !StripCodeViewName(dump, Read32(dump, module + kCvRecordOffset),
                           Read32(dump, module + kCvRecordOffset + 4))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool StripDumpPaths(std::vector<uint8_t>& dump) {
  if (!Fits(dump, 0, kHeaderSize) || Read32(dump, 0) != kSignature) {
    return false;
  }
  const uint32_t streams = Read32(dump, 8);
  const uint32_t directory = Read32(dump, 12);
  // The product is formed in 64 bits so a large stream count cannot wrap.
  if (!Fits(dump, directory, uint64_t{streams} * kDirectoryEntrySize)) {
    return false;
  }
  bool whole = true;
  for (uint32_t i = 0; i < streams; ++i) {
    const size_t entry = directory + size_t{i} * kDirectoryEntrySize;
    const uint32_t type = Read32(dump, entry);
    const uint32_t size = Read32(dump, entry + 4);
    const uint32_t rva = Read32(dump, entry + 8);
    if (type == kModuleListStream) {
      // StripModuleList is called before && so that an earlier failure cannot skip it.
      whole = StripModuleList(dump, size, rva) && whole;
    } else if (type == kWineModulesStream) {
      if (!Fits(dump, rva, size)) {
        whole = false;
        continue;
      }
      // Only the data is cleared; the entry keeps its size and offset, and its type becomes
      // kUnusedStream so that readers pass over it.
      std::memset(dump.data() + rva, 0, size);
      Write32(dump, entry, kUnusedStream);
    }
  }
  return whole;
}
