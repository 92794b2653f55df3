/*
 * Parses and compares dotted version numbers and fixed-form UTC times, and combines them in
 * IsOffered. Versions become vectors of up to four numbers, compared part by part with missing
 * parts counting as 0. Times are only validated, because their fixed width lets plain text
 * comparison order them by time.
 */
#include "update/release_order.h"

#include <algorithm>

namespace {

constexpr size_t kMaxVersionParts = 4;
constexpr uint32_t kVersionPartLimit = 0x80000000u;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number of `length` digits at `at`; nullopt when one is not a digit.
std::optional<uint32_t> Digits(std::string_view text, size_t at, size_t length) {
  // No bounds check: callers read only positions inside the 20 bytes that IsPublishedTime has
  // already checked.
  uint32_t value = 0;
  for (size_t i = at; i < at + length; ++i) {
    if (!IsDigit(text[i])) {
      return std::nullopt;
    }
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  return value;
}

uint32_t DaysInMonth(uint32_t year, uint32_t month) {
  static constexpr uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not. month must be 1 to 12, because it
  // indexes kDays.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::vector<uint32_t>> ParseVersion(std::string_view text) {
  std::vector<uint32_t> parts;
  size_t start = 0;
  while (true) {
    // find gives npos for the last part, and min turns that into the text's end. "1.2.0" splits
    // into "1", "2" and "0"; an empty text or a trailing dot gives an empty part, which fails.
    const size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, dot - start);
    // The part count is checked before the push, so a fifth part fails. Ten digits at most keep
    // the uint64 sum exact before the 2^31 limit is applied.
    if (part.empty() || part.size() > 10 || (part.size() > 1 && part[0] == '0') ||
        parts.size() == kMaxVersionParts) {
      return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : part) {
      if (!IsDigit(c)) {
        return std::nullopt;
      }
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value >= kVersionPartLimit) {
      return std::nullopt;
    }
    parts.push_back(static_cast<uint32_t>(value));
    if (dot == text.size()) {
      return parts;
    }
    start = dot + 1;
  }
}

int CompareVersions(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const uint32_t left = i < a.size() ? a[i] : 0;
    const uint32_t right = i < b.size() ? b[i] : 0;
    if (left != right) {
      return left < right ? -1 : 1;
    }
  }
  return 0;
}

bool IsPublishedTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2);
  const auto minute = Digits(text, 14, 2);
  const auto second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) {
    return false;
  }
  // Short-circuiting keeps DaysInMonth's table index valid by checking month first.
  // "2023-02-29T00:00:00Z" fails because day 29 exceeds 28.
  return *month >= 1 && *month <= 12 && *day >= 1 && *day <= DaysInMonth(*year, *month) &&
         *hour < 24 && *minute < 60 && *second < 60;
}

bool IsOffered(std::string_view manifest_version,
               std::string_view published,
               std::string_view build_version,
               std::optional<std::string_view> accepted_published) {
  const auto offered = ParseVersion(manifest_version);
  const auto running = ParseVersion(build_version);
  if (!offered || !running || !IsPublishedTime(published)) {
    return false;
  }
  if (CompareVersions(*offered, *running) <= 0) {
    return false;
  }
  // Equal times pass, so the manifest already accepted can be offered again while its version is
  // still newer than the build.
  return !accepted_published || !IsPublishedTime(*accepted_published) ||
         published >= *accepted_published;
}
