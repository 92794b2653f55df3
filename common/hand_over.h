// Both ends of the hand-over: a second start finds the running instance's
// message-only window by its instance id and sends it, in one WM_COPYDATA,
// the arguments and working directory it was started with.
//
// The payload (every number a little-endian uint32):
//   version (kHandOverVersion)
//   argument count N
//   N times: byte length L, then L bytes of UTF-8
//   byte length L of the working directory, then L bytes of UTF-8
// and nothing after it. The receiving side treats it as hostile input.
#ifndef COMMON_HAND_OVER_H_
#define COMMON_HAND_OVER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/frozen_names.h"

// What a second start hands over: its arguments as its own entry point would
// have received them, and its working directory.
struct HandOver {
  std::vector<std::string> arguments;
  std::string working_directory;

  bool operator==(const HandOver& other) const {
    return arguments == other.arguments && working_directory == other.working_directory;
  }
};

// Windows caps a command line at 32,767 UTF-16 units, and each unit takes at
// most 3 bytes of UTF-8 (a surrogate pair takes 4 for 2 units). One text
// (an argument or the directory) therefore never needs more than this.
inline constexpr size_t kMaxHandOverTextBytes = size_t{3} * 32767;
// A 32,767-unit command line holds fewer than 16,384 arguments.
inline constexpr uint32_t kMaxHandOverArguments = 32768;
// A real second start needs at most about 260 KiB (all texts at their limit,
// every length field); anything bigger is refused before it is looked at.
inline constexpr size_t kMaxHandOverBytes = size_t{1024} * 1024;

// What the running instance answers the hand-over's WM_COPYDATA: taken
// (TRUE), refused (FALSE), or refused because it is closing (after the
// application's "quit"), when the sender may become the instance once the
// running one has gone. A sender of an older build reads the last as a plain
// refusal.
inline constexpr intptr_t kHandOverRefused = 0;
inline constexpr intptr_t kHandOverTaken = 1;
inline constexpr intptr_t kHandOverClosing = 2;

// The name of the running instance's message-only window (its class is
// kHandOverWindowClass): the prefix, then the decimal instance id.
std::wstring HandOverWindowName(uint64_t instance_id);

// The payload, or nothing when `hand_over` breaks a limit that the receiving
// side would refuse (too many arguments, a text too long, ill-formed UTF-8 or
// a NUL in a text, the whole too big).
std::optional<std::vector<uint8_t>> EncodeHandOver(const HandOver& hand_over);

// The hand-over in `data`, or nothing unless the tag, the version, every
// length and every text are valid and the data ends exactly after the
// working directory. Reads nothing outside [data, data + size).
std::optional<HandOver> DecodeHandOver(uint64_t tag, const void* data, size_t size);

#endif  // COMMON_HAND_OVER_H_
