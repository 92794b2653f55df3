// The start-at-login values as the registry holds them, read as Windows acts
// on them: the Run value's text and the program it starts, and the user's
// switch beside it. Any program of the user can write both values, so they
// are read as outside input. Plain C++: the value types are spelled out here
// (run_value.cpp checks them against the system's headers where those exist).
#ifndef BRIDGE_RUN_VALUE_H_
#define BRIDGE_RUN_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// REG_SZ, REG_EXPAND_SZ and REG_BINARY.
inline constexpr uint32_t kRegistryText = 1;
inline constexpr uint32_t kRegistryExpandableText = 2;
inline constexpr uint32_t kRegistryBinary = 3;

// The user's switch, a value of `type` holding `data`, as Windows reads it: a
// binary value whose first byte is odd is off; an even first byte (whatever
// follows), any other type or an empty value is on.
bool StartupApproved(uint32_t type, const std::vector<uint8_t>& data);

// The text of a string value's bytes: UTF-16 units, little-endian, up to the
// first NUL (a value need not end with one); an odd last byte is no unit.
std::u16string RegistryText(const std::vector<uint8_t>& data);

// The program a command line starts: its first argument, unquoted, as
// Windows splits it (up to the closing quote when it opens with one, else to
// the first blank or tab).
std::u16string_view ProgramOf(std::u16string_view command);

#endif  // BRIDGE_RUN_VALUE_H_
