// The text of one log line: "<UTC time> <LEVEL> <event> name=value ...", escaped so that nothing
// inside it can end the line or start another. Plain functions of values.
#ifndef DIAGNOSTICS_LOG_FORMAT_H_
#define DIAGNOSTICS_LOG_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

enum class LogLevel { kInfo, kWarning, kError };

// "INFO", "WARN" or "ERROR".
std::string_view LogLevelName(LogLevel level);

// Text written into the host's own source. Only string literals convert to it, so a text that
// came from outside the process (an argument, a link, a payload) cannot be logged by mistake:
// what the log says about those is their count or size.
class LogLiteral {
 public:
  // Implicit on purpose: a literal is written where a LogLiteral is asked for.
  template <size_t N>
  constexpr LogLiteral(const char (&text)[N]) : text_(text, N - 1) {}

  constexpr std::string_view view() const { return text_; }

 private:
  std::string_view text_;
};

// One "name=value" of a line: a number, yes/no, a literal, or a code in hex.
class LogField {
 public:
  template <
      typename Integer,
      std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
  LogField(LogLiteral name, Integer value)
      : name_(name),
        kind_(std::is_signed_v<Integer> ? Kind::kSigned : Kind::kUnsigned),
        number_(static_cast<uint64_t>(value)) {}
  // Exactly bool: a literal would otherwise become `true` before it became a LogLiteral.
  template <typename Bool, std::enable_if_t<std::is_same_v<Bool, bool>, int> = 0>
  LogField(LogLiteral name, Bool value)
      : name_(name), kind_(Kind::kLiteral), text_(value ? "yes" : "no") {}
  LogField(LogLiteral name, LogLiteral value)
      : name_(name), kind_(Kind::kLiteral), text_(value.view()) {}

  // "0xC0000005": eight upper-case digits, as Windows writes exception codes and HRESULTs.
  static LogField Hex32(LogLiteral name, uint32_t value);
  // "0x00007FF612345678": sixteen digits.
  static LogField Address(LogLiteral name, uint64_t value);

  // Literal values name what happened; numbers only measure it.
  bool is_literal() const { return kind_ == Kind::kLiteral; }

  void AppendTo(std::string& text) const;

 private:
  enum class Kind { kSigned, kUnsigned, kLiteral, kHex32, kHex64 };
  LogField(LogLiteral name, Kind kind, uint64_t number)
      : name_(name), kind_(kind), number_(number) {}

  LogLiteral name_;
  Kind kind_;
  uint64_t number_ = 0;
  std::string_view text_;
};

// "event name=value name=value".
std::string FormatLogEvent(LogLiteral event, std::initializer_list<LogField> fields);

// What makes two lines "the same" for the repeat limit: the event and its literal fields, not its
// numbers (a flood of refused payloads of every size is still one flood).
std::string LogRepeatKey(LogLiteral event, std::initializer_list<LogField> fields);

// Escapes what could forge or garble a line: "\" as "\\"; CR, LF and TAB as "\r", "\n", "\t";
// other C0 controls and DEL as "\xNN"; C1 controls and the Unicode line and paragraph
// separators as "\uNNNN"; every byte that is not part of well-formed UTF-8 as "\xNN".
std::string EscapeLogText(std::string_view text);

// A UTC time as the system's clock gives it, field by field (diagnostics/log_time.h reads the
// clock into one).
struct LogTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// "2026-01-05T14:30:12.345Z": exactly kLogTimeLength characters, no terminator.
inline constexpr size_t kLogTimeLength = 24;
void FormatLogTime(const LogTime& utc, char (&out)[kLogTimeLength]);

// The whole line, "<time> <LEVEL> <escaped text>\r\n".
std::string FormatLogLine(const LogTime& utc, LogLevel level, std::string_view text);

#endif  // DIAGNOSTICS_LOG_FORMAT_H_
