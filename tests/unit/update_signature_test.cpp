// The manifest's signature, checked by the system's own cryptography against
// keys made for the test and against what the release tool signs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/signature.h"
#include "update_test_support.h"

namespace {

using update_test::EncodeBase64;
using update_test::Environment;
using update_test::TestSigningKey;

// The manifest is signed and checked as raw bytes, so its spacing and key order are part of what
// the signature covers, as the trailing-space case below shows.
constexpr char kManifest[] =
    "{\"version\": \"1.2.0\", \"published\": \"2025-01-05T10:00:00Z\", \"url\": "
    "\"https://updates.example.com/s.exe\", \"sha256\": \"00\", \"size\": 1}";

TEST(UpdateSignatureTest, OnlyTheExactBytesSignedByTheKeyVerify) {
  const TestSigningKey key;
  const TestSigningKey other_key;
  const std::string manifest = kManifest;
  // SignBytes hashes with SHA-256 and has BCrypt return r||s; the assert pins the length to
  // kSignatureBytes, so the 63- and 65-byte cases below really are one byte short and one byte
  // long.
  const std::vector<uint8_t> signature = key.SignBytes(manifest);
  ASSERT_EQ(signature.size(), kSignatureBytes);
  const std::string text = EncodeBase64(signature);

  EXPECT_TRUE(VerifyManifestSignature(key.public_key(), manifest, text));
  // A newline after the base64 text is accepted, as a .sig file may end with one; the manifest
  // itself gets no such allowance.
  EXPECT_TRUE(VerifyManifestSignature(key.public_key(), manifest, text + "\n"));

  // One byte changed anywhere, by one bit or by a whole byte.
  for (size_t i = 0; i < manifest.size(); ++i) {
    std::string changed = manifest;
    // Even positions flip the lowest bit and odd ones the highest: byte 0, '{' (0x7B), becomes
    // 0x7A, and byte 1, '"' (0x22), becomes 0xA2, a byte outside ASCII.
    changed[i] = static_cast<char>(changed[i] ^ (i % 2 == 0 ? 0x01 : 0x80));
    EXPECT_FALSE(VerifyManifestSignature(key.public_key(), changed, text)) << "byte " << i;
  }
  EXPECT_FALSE(VerifyManifestSignature(key.public_key(), manifest + " ", text));
  // Dropping the first byte checks that a signature over the whole text does not also pass for
  // part of it.
  EXPECT_FALSE(VerifyManifestSignature(key.public_key(), manifest.substr(1), text));

  // Each case keeps the right manifest and breaks only the key or only the signature; `why` names
  // the case in the failure message.
  struct Case {
    const char* why;
    std::vector<uint8_t> public_key;
    std::string signature;
  } cases[] = {
      {"another key", other_key.public_key(), text},
      {"another key's signature", key.public_key(), other_key.Sign(manifest)},
      {"63 bytes", key.public_key(),
       EncodeBase64(std::vector<uint8_t>(signature.begin(), signature.end() - 1))},
      {"65 bytes", key.public_key(),
       [&] {
         std::vector<uint8_t> longer = signature;
         longer.push_back(0);
         return EncodeBase64(longer);
       }()},
      {"r and s swapped", key.public_key(),
       [&] {
         // Moving the second 32-byte half to the front gives s||r: 64 well-formed bytes that must
         // still be refused.
         std::vector<uint8_t> swapped(signature.begin() + 32, signature.end());
         swapped.insert(swapped.end(), signature.begin(), signature.begin() + 32);
         return EncodeBase64(swapped);
       }()},
      {"one bit of s", key.public_key(),
       [&] {
         std::vector<uint8_t> flipped = signature;
         // Byte 63 is the last byte of s, so this changes the lowest bit of s.
         flipped[63] ^= 1;
         return EncodeBase64(flipped);
       }()},
      {"not base64", key.public_key(), "!" + text.substr(1)},
      {"unpadded", key.public_key(), text.substr(0, text.size() - 1)},
      {"empty", key.public_key(), ""},
      {"all zero", key.public_key(), EncodeBase64(std::vector<uint8_t>(64, 0))},
      {"no key", {}, text},
      {"a compressed key",
       [&] {
         // The first 33 bytes are the 0x04 prefix and x; rewriting the prefix to 0x02 gives the
         // shape of a compressed point, which the verifier is expected to refuse.
         std::vector<uint8_t> compressed(key.public_key().begin(), key.public_key().begin() + 33);
         compressed[0] = 0x02;
         return compressed;
       }(),
       text},
      {"a point not on the curve",
       [&] {
         std::vector<uint8_t> off_curve = key.public_key();
         // Byte 64 is the last byte of y, so this changes y's lowest bit while x stays the same.
         off_curve[64] ^= 1;
         return off_curve;
       }(),
       text},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(VerifyManifestSignature(c.public_key, manifest, c.signature)) << c.why;
  }
}

TEST(UpdateSignatureTest, KeysAreReadFromHex) {
  // "04" plus 128 digits is 65 bytes; mixing lower- and upper-case digits checks both: bytes 1 to
  // 32 are 0xaa and bytes 33 to 64 are 0xff.
  const std::string hex = "04" + std::string(64, 'a') + std::string(64, 'F');
  const std::vector<uint8_t> key = PublicKeyFromHex(hex);
  ASSERT_EQ(key.size(), kPublicKeyBytes);
  EXPECT_EQ(key[0], 0x04);
  EXPECT_EQ(key[1], 0xaa);
  EXPECT_EQ(key[64], 0xff);
  // Refused, in order: no prefix, a 0x02 prefix, one byte too many, a non-hex last digit, and the
  // empty string.
  for (const std::string& refused : {hex.substr(2), "02" + hex.substr(2), hex + "00",
                                     "04" + std::string(127, 'a') + "g", std::string()}) {
    EXPECT_TRUE(PublicKeyFromHex(refused).empty()) << refused;
  }
}

// tests/run_tests.py signs release.json with `./dev sign-update` and a key it
// has just made, and names that key's public half.
TEST(UpdateSignatureTest, VerifiesWhatTheReleaseToolSigned) {
  // Both values come from the environment that the runner sets, and the assert below stops the
  // test when either is missing.
  const std::string folder = Environment("TOVARIN_TEST_FEED_DIR");
  const std::string key_hex = Environment("TOVARIN_TEST_RELEASE_KEY");
  ASSERT_FALSE(folder.empty() || key_hex.empty())
      << "run through tests/run_tests.py, which prepares the release tool's signature";
  const std::wstring base = update_test::Widen(folder) + L"\\release.json";
  const std::optional<std::string> manifest = update_test::ReadBytes(base);
  const std::optional<std::string> signature = update_test::ReadBytes(base + L".sig");
  ASSERT_TRUE(manifest && signature);
  const std::vector<uint8_t> key = PublicKeyFromHex(key_hex);

  EXPECT_TRUE(VerifyManifestSignature(key, *manifest, *signature));
  std::string changed = *manifest;
  // Changing the lowest bit of the middle byte shows that the release tool's signature also fails
  // on a change, not only passes on the signed file.
  changed[changed.size() / 2] ^= 1;
  EXPECT_FALSE(VerifyManifestSignature(key, changed, *signature));
}

}  // namespace
