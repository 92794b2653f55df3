#include "tray/tray_icon_guid.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "common/file_names.h"
#include "common/frozen_names.h"
#include "tray/sha1.h"

namespace {

constexpr uint8_t kVersion5 = 0x50;
constexpr uint8_t kVersionMask = 0x0f;
constexpr uint8_t kVariantRfc4122 = 0x80;
constexpr uint8_t kVariantMask = 0x3f;

uint32_t BigEndian(const uint8_t* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

}  // namespace

GUID NameBasedGuid(const uint8_t (&space)[16], const std::vector<uint8_t>& name) {
  std::vector<uint8_t> input(std::begin(space), std::end(space));
  input.insert(input.end(), name.begin(), name.end());
  Sha1Digest digest = Sha1(input.data(), input.size());
  digest[6] = static_cast<uint8_t>((digest[6] & kVersionMask) | kVersion5);
  digest[8] = static_cast<uint8_t>((digest[8] & kVariantMask) | kVariantRfc4122);
  // A GUID keeps its first three fields as numbers; the UUID's bytes are
  // their big-endian form.
  GUID guid{};
  guid.Data1 = BigEndian(&digest[0], 4);
  guid.Data2 = static_cast<uint16_t>(BigEndian(&digest[4], 2));
  guid.Data3 = static_cast<uint16_t>(BigEndian(&digest[6], 2));
  std::copy(&digest[8], &digest[16], guid.Data4);
  return guid;
}

std::vector<uint8_t> TrayIconGuidName(const std::wstring& executable_path, uint64_t instance_id) {
  // A path whose letters cannot be mapped is named as it is: the same path
  // still gives the same GUID at every start.
  const std::wstring text = UpperCaseAsFileSystem(executable_path).value_or(executable_path) +
                            L"|" + std::to_wstring(instance_id);
  std::vector<uint8_t> name;
  name.reserve(text.size() * 2);
  for (const wchar_t unit : text) {
    name.push_back(static_cast<uint8_t>(unit & 0xff));
    name.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return name;
}

std::optional<GUID> TrayIconGuid(const std::wstring& executable_path, uint64_t instance_id) {
  if (executable_path.empty()) {
    return std::nullopt;
  }
  return NameBasedGuid(kTrayIconGuidNamespace, TrayIconGuidName(executable_path, instance_id));
}
