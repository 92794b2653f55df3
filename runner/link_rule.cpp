// The --link rule of the command line (command_line.h): plain C++, apart from
// the reading of the process's own command line in command_line.cpp.
#include "runner/command_line.h"

#include "common/ascii.h"

namespace {

// The UTF-16 length of valid UTF-8: one unit per sequence, two for the
// four-byte ones, which lie beyond the basic plane.
size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xc0) != 0x80) {
      units += byte >= 0xf0 ? 2 : 1;
    }
  }
  return units;
}

bool IsLinkOfScheme(std::string_view link, std::string_view scheme) {
  if (link.size() <= scheme.size() || link[scheme.size()] != ':') {
    return false;
  }
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (FoldAsciiCase(link[i]) != FoldAsciiCase(scheme[i])) {
      return false;
    }
  }
  return Utf16Length(link) <= kMaxLinkUnits;
}

}  // namespace

bool IsAcceptedLinkStart(const std::vector<std::string>& arguments, std::string_view scheme) {
  const size_t count = arguments.size();
  for (size_t i = 0; i < count; ++i) {
    if (arguments[i] == kLinkArgument && i + 2 != count) {
      return false;
    }
  }
  return count < 2 || arguments[count - 2] != kLinkArgument ||
         IsLinkOfScheme(arguments[count - 1], scheme);
}
