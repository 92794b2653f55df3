// The log line's escaping, the guard against forged lines: whatever the text
// (a payload, a path, a link), the escaped form holds no control character,
// no C1 control and no line or paragraph separator, is valid UTF-8, and can
// be read back to exactly the original bytes; the whole line ends in its one
// CR LF.
#include <string>
#include <string_view>

#include "diagnostics/log_format.h"
#include "promise.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Reads an escaped text back; false when it is not in the escaped form.
bool Unescape(std::string_view text, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    if (++i == text.size()) {
      return false;
    }
    switch (text[i]) {
      case '\\':
        *out += '\\';
        break;
      case 'r':
        *out += '\r';
        break;
      case 'n':
        *out += '\n';
        break;
      case 't':
        *out += '\t';
        break;
      case 'x': {
        if (text.size() - i < 3 || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) {
          return false;
        }
        *out += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
        i += 2;
        break;
      }
      case 'u': {
        const std::string_view code = text.substr(i + 1, 4);
        if (code == "2028" || code == "2029") {
          *out += code == "2028" ? "\xe2\x80\xa8" : "\xe2\x80\xa9";
        } else if (code.size() == 4 && code.substr(0, 2) == "00" && HexValue(code[2]) >= 8 &&
                   HexValue(code[2]) <= 9 && HexValue(code[3]) >= 0) {
          *out += '\xc2';
          *out += static_cast<char>(HexValue(code[2]) << 4 | HexValue(code[3]));
        } else {
          return false;
        }
        i += 4;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string escaped = EscapeLogText(text);
  std::vector<uint32_t> points;
  PROMISE(DecodeUtf8(escaped, &points));
  for (const uint32_t point : points) {
    PROMISE(point >= 0x20 && point != 0x7f);
    PROMISE(point < 0x80 || point > 0x9f);
    PROMISE(point != 0x2028 && point != 0x2029);
  }
  std::string original;
  PROMISE(Unescape(escaped, &original) && original == text);
  const std::string line =
      FormatLogLine(LogTime{2026, 1, 5, 14, 30, 12, 345}, LogLevel::kInfo, text);
  PROMISE(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
  PROMISE(line.find_first_of("\r\n") == line.size() - 2);
  PROMISE(line.compare(0, kLogTimeLength + 6, "2026-01-05T14:30:12.345Z INFO ") == 0);
  return 0;
}
