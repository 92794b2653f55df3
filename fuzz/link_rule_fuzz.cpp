// A start's arguments (NUL separates them in the input) against the --link
// rule: an accepted start holds "--link" at most once and only as the one but
// last argument, followed by a link of the application's scheme of at most
// kMaxLinkUnits UTF-16 units; arguments without "--link" are always accepted.
#include <algorithm>
#include <string>
#include <vector>

#include "promise.h"
#include "runner/command_line.h"

namespace {

constexpr std::string_view kScheme = "tovarin";

bool HasSchemePrefix(const std::string& link) {
  if (link.size() <= kScheme.size() || link[kScheme.size()] != ':') {
    return false;
  }
  for (size_t i = 0; i < kScheme.size(); ++i) {
    const char c = link[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kScheme[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> arguments = SplitInput(input, '\0');
  const bool accepted = IsAcceptedLinkStart(arguments, kScheme);
  const auto links = std::count(arguments.begin(), arguments.end(), std::string(kLinkArgument));
  if (links == 0) {
    PROMISE(accepted);
    return 0;
  }
  const size_t count = arguments.size();
  const bool in_place = links == 1 && count >= 2 && arguments[count - 2] == kLinkArgument;
  if (!in_place) {
    PROMISE(!accepted);
    return 0;
  }
  const std::string& link = arguments[count - 1];
  std::vector<uint32_t> points;
  if (!DecodeUtf8(link, &points)) {
    // Arguments arrive converted from UTF-16: always well-formed.
    return 0;
  }
  size_t units = 0;
  for (const uint32_t point : points) {
    units += point > 0xffff ? 2 : 1;
  }
  PROMISE(accepted == (HasSchemePrefix(link) && units <= kMaxLinkUnits));
  return 0;
}
