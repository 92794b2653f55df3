/*
 * Builds the text of log lines: an event followed by name=value fields, a repeat key made from the
 * literal fields only, escaping that keeps arbitrary text on one line of valid UTF-8, and a
 * fixed-width UTC time. FormatLogLine joins the time, level and escaped text into one line ending
 * in CRLF.
 */
#include "diagnostics/log_format.h"

#include "common/strict_utf8.h"

namespace {

// Upper-case digits, indexed by a 4-bit value.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Fixed width, highest nibble first: 0x1F with 8 digits gives "0x0000001F".
void AppendHex(std::string& text, uint64_t value, int digits) {
  text += "0x";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text += kHexDigits[(value >> shift) & 0xf];
  }
}

// Writes the byte as "\x" plus two digits, so 0x07 becomes "\x07".
void AppendEscapedByte(std::string& text, uint8_t byte) {
  text += "\\x";
  text += kHexDigits[byte >> 4];
  text += kHexDigits[byte & 0xf];
}

// Two digits, with a leading zero.
void Put2(char* out, int value) {
  // Only the last two decimal digits are written, with a leading zero: 7 gives "07".
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kInfo:
      return "INFO";
    case LogLevel::kWarning:
      return "WARN";
    case LogLevel::kError:
      return "ERROR";
  }
  // Reached only for a value outside the enumerators.
  return "INFO";
}

LogField LogField::Hex32(LogLiteral name, uint32_t value) {
  return LogField(name, Kind::kHex32, value);
}

LogField LogField::Address(LogLiteral name, uint64_t value) {
  return LogField(name, Kind::kHex64, value);
}

void LogField::AppendTo(std::string& text) const {
  text += name_.view();
  text += '=';
  switch (kind_) {
    case Kind::kSigned:
      // The stored unsigned number is reinterpreted, so a negative value prints with its minus
      // sign.
      text += std::to_string(static_cast<int64_t>(number_));
      break;
    case Kind::kUnsigned:
      text += std::to_string(number_);
      break;
    case Kind::kLiteral:
      text += text_;
      break;
    case Kind::kHex32:
      AppendHex(text, number_, 8);
      break;
    case Kind::kHex64:
      AppendHex(text, number_, 16);
      break;
  }
}

std::string FormatLogEvent(LogLiteral event, std::initializer_list<LogField> fields) {
  std::string text(event.view());
  for (const LogField& field : fields) {
    text += ' ';
    field.AppendTo(text);
  }
  return text;
}

// Non-literal fields are left out, so events that differ only in their numbers share a key and are
// held back together.
std::string LogRepeatKey(LogLiteral event, std::initializer_list<LogField> fields) {
  std::string key(event.view());
  for (const LogField& field : fields) {
    if (field.is_literal()) {
      key += ' ';
      field.AppendTo(key);
    }
  }
  return key;
}

std::string EscapeLogText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = bytes[i];
    // A length of 0 marks bytes that are not a valid UTF-8 sequence; they are escaped one byte at
    // a time and decoding resumes at the next byte.
    const size_t length = StrictUtf8Length(text.substr(i));
    if (length == 0) {
      AppendEscapedByte(escaped, lead);
      ++i;
      continue;
    }
    if (length == 1) {
      switch (lead) {
        // Backslash is doubled so that the escapes below cannot be confused with text.
        case '\\':
          escaped += "\\\\";
          break;
        case '\r':
          escaped += "\\r";
          break;
        case '\n':
          escaped += "\\n";
          break;
        case '\t':
          escaped += "\\t";
          break;
        default:
          // Any other C0 control, and DEL, become \xNN.
          if (lead < 0x20 || lead == 0x7f) {
            AppendEscapedByte(escaped, lead);
          } else {
            escaped += static_cast<char>(lead);
          }
      }
    } else if (length == 2 && lead == 0xc2 && bytes[i + 1] < 0xa0) {
      // U+0080 to U+009F, the C1 controls; U+0085 is a line break to some readers.
      escaped += "\\u00";
      escaped += kHexDigits[bytes[i + 1] >> 4];
      escaped += kHexDigits[bytes[i + 1] & 0xf];
    } else if (length == 3 && lead == 0xe2 && bytes[i + 1] == 0x80 &&
               (bytes[i + 2] == 0xa8 || bytes[i + 2] == 0xa9)) {
      // U+2028 and U+2029, line and paragraph separators, are written as escapes.
      escaped += bytes[i + 2] == 0xa8 ? "\\u2028" : "\\u2029";
    } else {
      // Other valid sequences are copied unchanged.
      escaped.append(text.substr(i, length));
    }
    i += length;
  }
  return escaped;
}

// Writes indexes 0 to 23 as "YYYY-MM-DDTHH:MM:SS.mmmZ" with no NUL; the year is split in two, so
// 1234 becomes "12" then "34".
void FormatLogTime(const LogTime& utc, char (&out)[kLogTimeLength]) {
  Put2(out, utc.year / 100);
  Put2(out + 2, utc.year % 100);
  out[4] = '-';
  Put2(out + 5, utc.month);
  out[7] = '-';
  Put2(out + 8, utc.day);
  out[10] = 'T';
  Put2(out + 11, utc.hour);
  out[13] = ':';
  Put2(out + 14, utc.minute);
  out[16] = ':';
  Put2(out + 17, utc.second);
  out[19] = '.';
  // Milliseconds take three digits: 7 gives "007".
  out[20] = static_cast<char>('0' + utc.milliseconds / 100 % 10);
  Put2(out + 21, utc.milliseconds % 100);
  out[23] = 'Z';
}

std::string FormatLogLine(const LogTime& utc, LogLevel level, std::string_view text) {
  char time[kLogTimeLength];
  FormatLogTime(utc, time);
  // Built with an explicit length because the buffer has no terminator.
  std::string line(time, kLogTimeLength);
  line += ' ';
  line += LogLevelName(level);
  line += ' ';
  line += EscapeLogText(text);
  line += "\r\n";
  return line;
}
