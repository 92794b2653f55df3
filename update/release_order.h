// Which release is newer: dotted version numbers, publication times, and the
// rule that makes a verified manifest an offer.
#ifndef UPDATE_RELEASE_ORDER_H_
#define UPDATE_RELEASE_ORDER_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// "1.2.0": one to four decimal numbers joined by dots, each without sign or
// leading zero and below 2^31. Nullopt for anything else ("1.2.0-beta",
// "v1.2", "1..2", "01.2").
std::optional<std::vector<uint32_t>> ParseVersion(std::string_view text);

// Below, equal to or above 0 as `a` is older than, the same as or newer than
// `b`; missing parts count as 0, so "1.2" equals "1.2.0".
int CompareVersions(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// "2025-01-05T10:00:00Z": a UTC time to the second, with a real date. In this
// form, text order is time order.
bool IsPublishedTime(std::string_view text);

// A verified manifest is offered when its version is newer than the build's
// and it was published no earlier than the newest manifest this user has
// accepted (none: any time). Both versions must parse and `published` must be
// a time; `accepted_published` that is not one is treated as none.
bool IsOffered(std::string_view manifest_version,
               std::string_view published,
               std::string_view build_version,
               std::optional<std::string_view> accepted_published);

#endif  // UPDATE_RELEASE_ORDER_H_
