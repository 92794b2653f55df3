// The probe's line protocol: hex, decimal numbers, command parsing and the
// lines the probe writes. Pure functions of values, no Windows calls.
#ifndef STANDIN_APPS_PROBE_PROBE_PROTOCOL_H_
#define STANDIN_APPS_PROBE_PROBE_PROTOCOL_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace probe {

using Bytes = std::vector<uint8_t>;

// Stands for an empty byte string, an empty argument or a null text.
inline constexpr std::string_view kEmptyField = "-";

inline std::string EncodeHex(const uint8_t* data, size_t size) {
  if (size == 0) {
    return std::string(kEmptyField);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0f];
  }
  return text;
}

inline std::string EncodeHex(std::string_view bytes) {
  return EncodeHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline int LowerHexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// Lowercase digit pairs, or "-" for no bytes.
inline std::optional<Bytes> DecodeHex(std::string_view text) {
  if (text == kEmptyField) {
    return Bytes{};
  }
  if (text.empty() || text.size() % 2 != 0) {
    return std::nullopt;
  }
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = LowerHexDigitValue(text[i]);
    const int low = LowerHexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

// Canonical decimal only: "0", or digits without a leading zero, at most `max`.
inline std::optional<uint64_t> ParseUnsigned(std::string_view text,
                                             uint64_t max = std::numeric_limits<uint64_t>::max()) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (max - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

// Canonical decimal with an optional '-' ("-0" is not canonical).
inline std::optional<int64_t> ParseSigned(std::string_view text) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!text.empty() && text[0] == '-') {
    const auto magnitude = ParseUnsigned(text.substr(1), kMax + 1);
    if (!magnitude || *magnitude == 0) {
      return std::nullopt;
    }
    // Negating in unsigned arithmetic reaches INT64_MIN without overflow.
    return static_cast<int64_t>(~*magnitude + 1);
  }
  const auto value = ParseUnsigned(text, kMax);
  if (!value) {
    return std::nullopt;
  }
  return static_cast<int64_t>(*value);
}

// Fields are separated by exactly one space and made of printable ASCII
// other than the space; an empty field makes the whole line malformed.
inline std::optional<std::vector<std::string_view>> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ') {
      if (i == start) {
        return std::nullopt;
      }
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    } else if (line[i] < '!' || line[i] > '~') {
      return std::nullopt;
    }
  }
  return fields;
}

// The ID is the second field of "VERB ID ...". A truncated line (the head of
// an over-long one) only yields an ID that a space closes off.
inline std::optional<uint64_t> ReadId(std::string_view line, bool truncated = false) {
  const size_t verb_end = line.find(' ');
  if (verb_end == 0 || verb_end == std::string_view::npos) {
    return std::nullopt;
  }
  const size_t id_start = verb_end + 1;
  const size_t id_end = line.find(' ', id_start);
  if (truncated && id_end == std::string_view::npos) {
    return std::nullopt;
  }
  return ParseUnsigned(line.substr(
      id_start, id_end == std::string_view::npos ? std::string_view::npos : id_end - id_start));
}

enum class Verb {
  kCall,
  kRaw,
  kPost,
  kSend,
  kSetting,
  kState,
  kMinMax,
  kFonts,
  kFrames,
  kHwnd,
  kPing,
  kRelease,
  kMenu,
  kCrash,
  kModal,
  kEndModal
};

// What `crash` does in the host's process: fault on a null pointer, recurse until the stack is
// gone, call abort, or throw a C++ exception out of the application's channel handler.
enum class CrashKind { kAccessViolation, kStackOverflow, kAbort, kThrow };

inline std::optional<CrashKind> ParseCrashKind(std::string_view text) {
  constexpr std::pair<std::string_view, CrashKind> kKinds[] = {
      {"access-violation", CrashKind::kAccessViolation},
      {"stack-overflow", CrashKind::kStackOverflow},
      {"abort", CrashKind::kAbort},
      {"throw", CrashKind::kThrow},
  };
  for (const auto& [name, kind] : kKinds) {
    if (name == text) {
      return kind;
    }
  }
  return std::nullopt;
}

struct Command {
  Verb verb = Verb::kPing;
  uint64_t id = 0;
  // kRaw: the channel; kCall: "app/desktop".
  std::string channel;
  // kCall, kRaw: the message; kSetting: the UTF-8 text.
  Bytes data;
  // kSetting with "-": lParam null.
  bool null_text = false;
  // kPost, kSend.
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  // kMenu: entry numbers from 1, one per menu level; empty for "0" (Esc).
  std::vector<uint32_t> menu_path;
  // kCrash.
  CrashKind crash = CrashKind::kAccessViolation;
  // kModal: how long the nested loop runs.
  uint32_t milliseconds = 0;
};

inline constexpr char kDesktopChannel[] = "app/desktop";
// `modal` sends on this channel, which the host leaves alone, and runs its
// loop inside the engine's delivery of the answer.
inline constexpr char kModalChannel[] = "probe/modal";
// A minute: longer would only hide a test that forgot to end it.
inline constexpr uint64_t kMaxModalMilliseconds = 60000;

// A menu path: "0", or entry numbers from 1 joined by '.' ("4.1" is the
// first entry of the fourth entry's submenu). "0" gives an empty path.
inline std::optional<std::vector<uint32_t>> ParseMenuPath(std::string_view text) {
  if (text == "0") {
    return std::vector<uint32_t>{};
  }
  std::vector<uint32_t> path;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    const auto number = ParseUnsigned(part, std::numeric_limits<uint32_t>::max());
    if (!number || *number == 0) {
      return std::nullopt;
    }
    path.push_back(static_cast<uint32_t>(*number));
    if (dot == std::string_view::npos) {
      return path;
    }
    start = dot + 1;
  }
}

struct ParsedLine {
  // Set when the line is a well-formed command.
  std::optional<Command> command;
  // The ID to name in the answer, when one could be read.
  std::optional<uint64_t> id;
};

namespace internal {

struct VerbSyntax {
  std::string_view name;
  Verb verb;
  size_t field_count;
};

inline constexpr VerbSyntax kVerbs[] = {
    {"call", Verb::kCall, 3},       {"raw", Verb::kRaw, 4},
    {"post", Verb::kPost, 5},       {"send", Verb::kSend, 5},
    {"setting", Verb::kSetting, 3}, {"state", Verb::kState, 2},
    {"minmax", Verb::kMinMax, 2},   {"fonts", Verb::kFonts, 2},
    {"frames", Verb::kFrames, 2},   {"hwnd", Verb::kHwnd, 2},
    {"ping", Verb::kPing, 2},       {"release", Verb::kRelease, 2},
    {"menu", Verb::kMenu, 3},       {"crash", Verb::kCrash, 3},
    {"modal", Verb::kModal, 3},     {"end-modal", Verb::kEndModal, 2},
};

// Fills the verb's own fields (from the third on); false when one is bad.
inline bool ParseArguments(const std::vector<std::string_view>& fields, Command& command) {
  switch (command.verb) {
    case Verb::kCall:
    case Verb::kRaw: {
      const bool raw = command.verb == Verb::kRaw;
      auto data = DecodeHex(fields[raw ? 3 : 2]);
      if (!data) {
        return false;
      }
      command.channel = std::string(raw ? fields[2] : kDesktopChannel);
      command.data = std::move(*data);
      return true;
    }
    case Verb::kPost:
    case Verb::kSend: {
      const auto message = ParseUnsigned(fields[2], std::numeric_limits<uint32_t>::max());
      const auto wparam = ParseUnsigned(fields[3]);
      const auto lparam = ParseSigned(fields[4]);
      if (!message || !wparam || !lparam) {
        return false;
      }
      command.message = static_cast<uint32_t>(*message);
      command.wparam = *wparam;
      command.lparam = *lparam;
      return true;
    }
    case Verb::kSetting: {
      if (fields[2] == kEmptyField) {
        command.null_text = true;
        return true;
      }
      auto text = DecodeHex(fields[2]);
      if (!text) {
        return false;
      }
      command.data = std::move(*text);
      return true;
    }
    case Verb::kMenu: {
      auto path = ParseMenuPath(fields[2]);
      if (!path) {
        return false;
      }
      command.menu_path = std::move(*path);
      return true;
    }
    case Verb::kCrash: {
      const auto kind = ParseCrashKind(fields[2]);
      if (!kind) {
        return false;
      }
      command.crash = *kind;
      return true;
    }
    case Verb::kModal: {
      const auto milliseconds = ParseUnsigned(fields[2], kMaxModalMilliseconds);
      if (!milliseconds) {
        return false;
      }
      command.milliseconds = static_cast<uint32_t>(*milliseconds);
      return true;
    }
    case Verb::kState:
    case Verb::kMinMax:
    case Verb::kFonts:
    case Verb::kFrames:
    case Verb::kHwnd:
    case Verb::kPing:
    case Verb::kRelease:
    case Verb::kEndModal:
      return true;
  }
  return false;
}

}  // namespace internal

inline ParsedLine ParseLine(std::string_view line) {
  ParsedLine parsed;
  parsed.id = ReadId(line);
  const auto fields = SplitFields(line);
  if (!fields || fields->size() < 2 || !parsed.id) {
    return parsed;
  }
  for (const auto& syntax : internal::kVerbs) {
    if (syntax.name != (*fields)[0]) {
      continue;
    }
    if (fields->size() != syntax.field_count) {
      return parsed;
    }
    Command command;
    command.verb = syntax.verb;
    command.id = *parsed.id;
    if (internal::ParseArguments(*fields, command)) {
      parsed.command = std::move(command);
    }
    return parsed;
  }
  return parsed;
}

// Lines the probe writes, each with its ending newline.

inline std::string FormatHello(const std::vector<std::string_view>& arguments) {
  std::string line = "hello " + std::to_string(arguments.size());
  for (const auto& argument : arguments) {
    line += ' ';
    line += EncodeHex(argument);
  }
  line += '\n';
  return line;
}

inline std::string FormatReply(uint64_t id, const uint8_t* data, size_t size) {
  return "reply " + std::to_string(id) + ' ' + EncodeHex(data, size) + '\n';
}

inline std::string FormatEvent(const uint8_t* data, size_t size) {
  return "event " + EncodeHex(data, size) + '\n';
}

inline std::string FormatOk(uint64_t id, std::string_view detail = {}) {
  std::string line = "ok " + std::to_string(id);
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  line += '\n';
  return line;
}

inline std::string FormatError(std::optional<uint64_t> id) {
  return "error " + (id ? std::to_string(*id) : std::string(kEmptyField)) + '\n';
}

struct WindowState {
  bool visible = false;
  bool iconic = false;
  bool foreground = false;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t client_width = 0;
  int32_t client_height = 0;
  uint32_t dpi = 0;
  // The window class's icons, 0 x 0 where it has none.
  int32_t icon_width = 0;
  int32_t icon_height = 0;
  int32_t small_icon_width = 0;
  int32_t small_icon_height = 0;
};

inline std::string FormatState(const WindowState& s) {
  auto flag = [](bool value) { return value ? "1" : "0"; };
  return std::string("visible=") + flag(s.visible) + " iconic=" + flag(s.iconic) +
         " foreground=" + flag(s.foreground) + " rect=" + std::to_string(s.left) + ',' +
         std::to_string(s.top) + ',' + std::to_string(s.right) + ',' + std::to_string(s.bottom) +
         " client=" + std::to_string(s.client_width) + ',' + std::to_string(s.client_height) +
         " dpi=" + std::to_string(s.dpi) + " icons=" + std::to_string(s.icon_width) + 'x' +
         std::to_string(s.icon_height) + ',' + std::to_string(s.small_icon_width) + 'x' +
         std::to_string(s.small_icon_height);
}

}  // namespace probe

#endif  // STANDIN_APPS_PROBE_PROBE_PROTOCOL_H_
