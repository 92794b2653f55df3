/*
 * Turns manifest bytes into an UpdateManifest by reading them as strict JSON and checking the
 * required members in turn: version, published, url, sha256 and size, then the optional notes. The
 * first check that fails ends the read. Refuse copies its reason into the caller's problem string
 * when one is given. Members not named here are never looked at.
 */
#include "update/manifest.h"

#include "update/json_reader.h"
#include "update/release_order.h"
#include "update/update_url.h"

namespace {

// File sizes are handled as signed 64-bit numbers by the system.
constexpr uint64_t kMaxInstallerSize = 0x7fffffffffffffffull;

std::optional<UpdateManifest> Refuse(std::string* problem, std::string why) {
  if (problem != nullptr) {
    *problem = std::move(why);
  }
  return std::nullopt;
}

// Writes into `problem` without a null check, so it needs a real string; every caller here passes
// its local `why`.
const std::string* StringMember(const JsonValue& object,
                                std::string_view key,
                                std::string* problem) {
  const JsonValue* value = object.Find(key);
  if (value == nullptr) {
    *problem = "missing " + std::string(key);
    return nullptr;
  }
  if (value->kind != JsonValue::Kind::kString) {
    *problem = std::string(key) + " is not a string";
    return nullptr;
  }
  return &value->text;
}

// Reads two hex digits per byte, high nibble first: for "ab", byte 0 is 0x0a after 'a', then 0x0a
// << 4 | 0xb = 0xab after 'b'. Anything but exactly 64 digits, in either letter case, is nullopt.
std::optional<Sha256Digest> DigestFromHex(const std::string& hex) {
  Sha256Digest digest{};
  if (hex.size() != digest.size() * 2) {
    return std::nullopt;
  }
  for (size_t i = 0; i < hex.size(); ++i) {
    const char c = hex[i];
    int nibble;
    if (c >= '0' && c <= '9') {
      nibble = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      nibble = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      nibble = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    digest[i / 2] = static_cast<uint8_t>(digest[i / 2] << 4 | nibble);
  }
  return digest;
}

// A JSON number written as a plain positive integer within `limit`.
std::optional<uint64_t> PositiveInteger(const std::string& number, uint64_t limit) {
  // Nineteen digits cannot overflow, since 9999999999999999999 is below 2^64. Signs, fractions and
  // exponents fail the digit test, so "1e3" and "12.0" are refused though they are valid JSON.
  if (number.empty() || number.size() > 19) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value == 0 || value > limit) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<UpdateManifest> ReadManifest(std::string_view bytes, std::string* problem) {
  std::string why;
  // The size is checked before parsing, so oversized text is never read.
  if (bytes.size() > kMaxManifestBytes) {
    return Refuse(problem, "larger than 64 KiB");
  }
  const std::optional<JsonValue> document = ReadJson(bytes, &why);
  if (!document) {
    return Refuse(problem, "not JSON: " + why);
  }
  if (document->kind != JsonValue::Kind::kObject) {
    return Refuse(problem, "not a JSON object");
  }

  UpdateManifest manifest;
  const std::string* version = StringMember(*document, "version", &why);
  if (version == nullptr) {
    return Refuse(problem, why);
  }
  if (!ParseVersion(*version)) {
    return Refuse(problem, "version is not numbers joined by dots (1.2.0)");
  }
  manifest.version = *version;

  const std::string* published = StringMember(*document, "published", &why);
  if (published == nullptr) {
    return Refuse(problem, why);
  }
  if (!IsPublishedTime(*published)) {
    return Refuse(problem, "published is not a UTC time such as 2025-01-05T10:00:00Z");
  }
  manifest.published = *published;

  const std::string* url = StringMember(*document, "url", &why);
  if (url == nullptr) {
    return Refuse(problem, why);
  }
  std::string url_problem;
  if (!ParseUpdateUrl(*url, &url_problem)) {
    return Refuse(problem, "url: " + url_problem);
  }
  manifest.url = *url;

  const std::string* sha256 = StringMember(*document, "sha256", &why);
  if (sha256 == nullptr) {
    return Refuse(problem, why);
  }
  const std::optional<Sha256Digest> digest = DigestFromHex(*sha256);
  if (!digest) {
    return Refuse(problem, "sha256 is not 64 hex digits");
  }
  manifest.sha256 = *digest;

  const JsonValue* size = document->Find("size");
  if (size == nullptr) {
    return Refuse(problem, "missing size");
  }
  // A size written as a JSON string, such as "123", has kind kString and is refused, not
  // converted.
  const std::optional<uint64_t> bytes_count = size->kind == JsonValue::Kind::kNumber
                                                  ? PositiveInteger(size->text, kMaxInstallerSize)
                                                  : std::nullopt;
  if (!bytes_count) {
    return Refuse(problem, "size is not a positive integer");
  }
  manifest.size = *bytes_count;

  // When notes is absent it stays empty; when present it must be a string.
  if (const JsonValue* notes = document->Find("notes")) {
    if (notes->kind != JsonValue::Kind::kString) {
      return Refuse(problem, "notes is not a string");
    }
    manifest.notes = notes->text;
  }
  return manifest;
}
