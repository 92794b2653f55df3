// What the update engine's tests share: a signing key made for the test, the
// loopback feed that tests/run_tests.py serves, and files read back.
#ifndef TESTS_UNIT_UPDATE_TEST_SUPPORT_H_
#define TESTS_UNIT_UPDATE_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <bcrypt.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"
#include "update/sha256.h"

namespace update_test {

inline std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t group = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += i + 1 < bytes.size() ? kAlphabet[group >> 6 & 63] : '=';
    text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return text;
}

inline std::vector<uint8_t> Sha256Of(std::string_view data) {
  Sha256Hasher hasher;
  hasher.Add(data.data(), data.size());
  const std::optional<Sha256Digest> digest = hasher.Finish();
  return digest ? std::vector<uint8_t>(digest->begin(), digest->end()) : std::vector<uint8_t>();
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

// A P-256 key pair made by the system for this test only.
class TestSigningKey {
 public:
  TestSigningKey() {
    EXPECT_GE(
        ::BCryptOpenAlgorithmProvider(algorithm_.put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0),
        0);
    EXPECT_GE(::BCryptGenerateKeyPair(algorithm_.get(), key_.put(), 256, 0), 0);
    EXPECT_GE(::BCryptFinalizeKeyPair(key_.get(), 0), 0);
    std::array<uint8_t, sizeof(BCRYPT_ECCKEY_BLOB) + 64> blob{};
    ULONG size = 0;
    EXPECT_GE(::BCryptExportKey(key_.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, blob.data(),
                                static_cast<ULONG>(blob.size()), &size, 0),
              0);
    public_key_.push_back(0x04);
    public_key_.insert(public_key_.end(), blob.begin() + sizeof(BCRYPT_ECCKEY_BLOB), blob.end());
  }

  // The uncompressed point, as the build setting holds it.
  const std::vector<uint8_t>& public_key() const { return public_key_; }

  // The 64 bytes r||s over SHA-256 of `data`.
  std::vector<uint8_t> SignBytes(std::string_view data) const {
    std::vector<uint8_t> digest = Sha256Of(data);
    std::vector<uint8_t> signature(64);
    ULONG size = 0;
    EXPECT_GE(
        ::BCryptSignHash(key_.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                         signature.data(), static_cast<ULONG>(signature.size()), &size, 0),
        0);
    signature.resize(size);
    return signature;
  }

  // The text of a .sig file.
  std::string Sign(std::string_view data) const { return EncodeBase64(SignBytes(data)); }

 private:
  UniqueBCryptAlgorithm algorithm_;
  UniqueBCryptKey key_;
  std::vector<uint8_t> public_key_;
};

inline std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

inline std::wstring Widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

inline bool WriteBytes(const std::wstring& path, std::string_view bytes) {
  const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file &&
         ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
         written == bytes.size();
}

// The loopback feed that tests/run_tests.py serves for the run: the folder
// it serves from and its address.
class LoopbackFeed {
 public:
  // False outside the runner, which starts the feed.
  bool Open() {
    const std::string port = Environment("TOVARIN_TEST_FEED_PORT");
    folder_ = Widen(Environment("TOVARIN_TEST_FEED_DIR"));
    base_url_ = "http://127.0.0.1:" + port + "/";
    return !port.empty() && !folder_.empty();
  }

  const std::wstring& folder() const { return folder_; }
  const std::string& base_url() const { return base_url_; }

  // Serves `bytes` under a name made of the running test's name, a count and
  // `suffix`, so that tests never share a file; answers the name.
  std::string Serve(const std::string& suffix, const std::string& bytes) {
    const std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
        std::to_string(++served_) + suffix;
    EXPECT_TRUE(WriteBytes(folder_ + L"\\" + Widen(name), bytes));
    return name;
  }

 private:
  std::wstring folder_;
  std::string base_url_;
  int served_ = 0;
};

inline std::optional<std::string> ReadBytes(const std::wstring& path) {
  const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  return bytes;
}

// The names in a folder, "." and ".." left out; empty when it is missing.
inline std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const UniqueFindFile search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!search) {
    return names;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") {
      names.push_back(name);
    }
  } while (::FindNextFileW(search.get(), &found));
  return names;
}

struct Release {
  std::string version = "1.2.0";
  std::string published = "2025-01-05T10:00:00Z";
  std::string url;
  std::string sha256;
  uint64_t size = 0;
  std::string notes = "Faster connects";
};

inline std::string ManifestText(const Release& r) {
  return "{\"version\": \"" + r.version + "\", \"published\": \"" + r.published +
         "\", \"url\": \"" + r.url + "\", \"sha256\": \"" + r.sha256 +
         "\", \"size\": " + std::to_string(r.size) + ", \"notes\": \"" + r.notes + "\"}";
}

// What the installer would be: the record_start tool, built beside the tests.
inline std::string InstallerBytes() {
  std::vector<wchar_t> path(MAX_PATH);
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
  std::wstring folder(path.data(), length);
  folder = folder.substr(0, folder.rfind(L'\\'));
  return ReadBytes(folder + L"\\tools\\record_start.exe").value_or(std::string());
}

}  // namespace update_test

#endif  // TESTS_UNIT_UPDATE_TEST_SUPPORT_H_
