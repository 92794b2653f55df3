// The update manifest, as the feed serves it (read after its signature has
// verified, but a signing key can be misused): no accepted manifest has an
// unchecked field. Its version parses, its time is a real UTC time, its url
// keeps to the updater's rules, its size is a positive integer, its digest is
// the 64 hex digits of the document, and the document was a JSON object of
// at most kMaxManifestBytes; a refusal says why.
#include <string>

#include "promise.h"
#include "update/json_reader.h"
#include "update/manifest.h"
#include "update/release_order.h"
#include "update/update_url.h"

namespace {

std::string Hex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<UpdateManifest> manifest = ReadManifest(bytes, &problem);
  PROMISE(ReadManifest(bytes, nullptr).has_value() == manifest.has_value());
  if (!manifest) {
    PROMISE(!problem.empty());
    return 0;
  }
  PROMISE(size <= kMaxManifestBytes);
  const std::optional<JsonValue> document = ReadJson(bytes, nullptr);
  PROMISE(document && document->kind == JsonValue::Kind::kObject);
  auto string_of = [&](const char* key) -> const std::string* {
    const JsonValue* member = document->Find(key);
    return member != nullptr && member->kind == JsonValue::Kind::kString ? &member->text : nullptr;
  };
  PROMISE(string_of("version") && *string_of("version") == manifest->version);
  PROMISE(ParseVersion(manifest->version));
  PROMISE(string_of("published") && *string_of("published") == manifest->published);
  PROMISE(IsPublishedTime(manifest->published));
  PROMISE(string_of("url") && *string_of("url") == manifest->url);
  PROMISE(ParseUpdateUrl(manifest->url));
  PROMISE(string_of("sha256") && Lower(*string_of("sha256")) == Hex(manifest->sha256));
  const JsonValue* size_member = document->Find("size");
  PROMISE(size_member && size_member->kind == JsonValue::Kind::kNumber);
  PROMISE(manifest->size > 0 && manifest->size <= 0x7fffffffffffffffull);
  PROMISE(size_member->text == std::to_string(manifest->size));
  const JsonValue* notes = document->Find("notes");
  PROMISE(notes == nullptr
              ? manifest->notes.empty()
              : notes->kind == JsonValue::Kind::kString && notes->text == manifest->notes);
  return 0;
}
