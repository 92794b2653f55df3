// The lenient conversions between UTF-8 and UTF-16. Any bytes as UTF-8 give
// well-formed UTF-16, exactly the text when the bytes were well-formed, with
// no more units than bytes; any units as UTF-16 give well-formed UTF-8 that
// reads back as the units with each unpaired surrogate replaced.
#include <string>
#include <vector>

#include "common/utf16.h"
#include "promise.h"

namespace {

bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// The units with each unpaired surrogate replaced, worked out independently.
std::u16string Paired(const std::u16string& units) {
  std::u16string out;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      out.push_back(unit);
      out.push_back(units[++i]);
    } else {
      out.push_back(IsSurrogate(unit) ? u'\uFFFD' : unit);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = Utf8ToUtf16(bytes);
  PROMISE(text.size() <= bytes.size());
  PROMISE(Paired(text) == text);
  std::vector<uint32_t> points;
  if (DecodeUtf8(bytes, &points)) {
    PROMISE(Utf16ToUtf8(text) == bytes);
  } else {
    PROMISE(text.find(u'\uFFFD') != std::u16string::npos);
    // The replaced text is well-formed, so it converts back and forth as it is.
    PROMISE(Utf8ToUtf16(Utf16ToUtf8(text)) == text);
  }

  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }
  const std::string utf8 = Utf16ToUtf8(units);
  PROMISE(DecodeUtf8(utf8, nullptr));
  PROMISE(Utf8ToUtf16(utf8) == Paired(units));
  return 0;
}
