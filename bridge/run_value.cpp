/*
 * Reads raw registry value bytes the way Windows acts on them: the approval switch from a binary
 * value's first byte, UTF-16 text from little-endian byte pairs, and the program from the front of
 * a command line.
 */
#include "bridge/run_value.h"

#ifdef _WIN32
#include <windows.h>

// These checks tie the spelled-out type numbers to the system's wherever windows.h exists.
static_assert(kRegistryText == REG_SZ);
static_assert(kRegistryExpandableText == REG_EXPAND_SZ);
static_assert(kRegistryBinary == REG_BINARY);
#endif

bool StartupApproved(uint32_t type, const std::vector<uint8_t>& data) {
  if (type != kRegistryBinary || data.empty()) {
    return true;
  }
  // Example: a first byte of 0x03 is odd, giving false; 0x02 gives true.
  return (data.front() & 1) == 0;
}

std::u16string RegistryText(const std::vector<uint8_t>& data) {
  std::u16string text;
  text.reserve(data.size() / 2);
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    // The bytes 0x41, 0x00 give the unit 0x0041, since the second byte of each pair is the high
    // one.
    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit == u'\0') {
      break;
    }
    text.push_back(unit);
  }
  return text;
}

std::u16string_view ProgramOf(std::u16string_view command) {
  if (!command.empty() && command.front() == u'"') {
    const std::u16string_view rest = command.substr(1);
    // With no closing quote, find gives npos and substr keeps all the rest.
    return rest.substr(0, rest.find(u'"'));
  }
  return command.substr(0, command.find_first_of(u" \t"));
}
