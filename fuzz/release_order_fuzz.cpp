// The version order and the "published" time of a manifest. The input is two
// texts separated by NUL. A version is accepted only in its one canonical
// spelling, the order is a total order (reflexive, antisymmetric, missing
// parts as 0); a published time is accepted only as YYYY-MM-DDTHH:MM:SSZ with
// a real date, and then text order is time order.
#include <string>
#include <vector>

#include "promise.h"
#include "update/release_order.h"

namespace {

std::string Join(const std::vector<uint32_t>& parts) {
  std::string text;
  for (const uint32_t part : parts) {
    text += (text.empty() ? "" : ".") + std::to_string(part);
  }
  return text;
}

bool IsRealTime(const std::string& text) {
  if (text.size() != 20) {
    return false;
  }
  const char* pattern = "dddd-dd-ddTdd:dd:ddZ";
  for (size_t i = 0; i < 20; ++i) {
    if (pattern[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != pattern[i]) {
      return false;
    }
  }
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1] &&
         std::stoi(text.substr(11, 2)) < 24 && std::stoi(text.substr(14, 2)) < 60 &&
         std::stoi(text.substr(17, 2)) < 60;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts = SplitInput(input, '\0');
  texts.resize(2);
  const std::optional<std::vector<uint32_t>> a = ParseVersion(texts[0]);
  const std::optional<std::vector<uint32_t>> b = ParseVersion(texts[1]);
  for (const auto* version : {&a, &b}) {
    if (*version) {
      PROMISE(!(*version)->empty() && (*version)->size() <= 4);
      for (const uint32_t part : **version) {
        PROMISE(part < 0x80000000u);
      }
      PROMISE(CompareVersions(**version, **version) == 0);
    }
  }
  if (a) {
    PROMISE(Join(*a) == texts[0]);
    std::vector<uint32_t> padded = *a;
    padded.resize(4);
    PROMISE(CompareVersions(*a, padded) == 0);
  }
  if (a && b) {
    const int ab = CompareVersions(*a, *b);
    const int ba = CompareVersions(*b, *a);
    PROMISE((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  }
  for (const std::string& text : texts) {
    PROMISE(IsPublishedTime(text) == IsRealTime(text));
  }
  // An offer needs a newer version and a time no earlier than the accepted one.
  if (IsOffered(texts[0], texts[1], "1.0.0", std::nullopt)) {
    PROMISE(a && IsPublishedTime(texts[1]) && CompareVersions(*a, {1, 0, 0}) > 0);
  }
  return 0;
}
