/*
 * Checks the DES code and the password storage built on it. Known vectors go through key schedule
 * and single-block processing in both directions, then random keys and texts of several blocks are
 * compared with what OpenSSL gives for the same input. The password tests go one layer up: plain
 * text to hex text and back, the form and length of the stored text, and the messages of refused
 * input. The OpenSSL helper answers with an empty string when it cannot work, so the comparing
 * test probes it first.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <random>
#include <string>

#include "UDesCipher.h"
#include "UPasswordCrypt.h"
#include "USysUtils.h"

namespace {

// Reads exactly 16 digits, two per byte, first pair first: "1334..." gives b[0] = 0x13 and b[1] =
// 0x34. Digits after the sixteenth are ignored.
TDesBlock BlockFromHex(const std::string& hex) {
  TDesBlock b{};
  for (size_t i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(HexPairToByte(hex.substr(2 * i, 2)));
  return b;
}

// Digits come out in upper case because the vectors are compared as text; 0xAB gives "A" from the
// high four bits and "B" from the low four.
std::string HexOf(const TDesBlock& b) {
  std::string s;
  for (uint8_t c : b) {
    static const char* d = "0123456789ABCDEF";
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// DES-ECB of whole blocks by OpenSSL's legacy provider, for cross-checking only.
std::string OpenSslDesEcb(const std::string& key8, const std::string& data) {
  // Static, so the providers are loaded once and stay loaded for the process. The default provider
  // is named too, because loading one explicitly stops OpenSSL from loading the default by itself.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
  if (!legacy || !deflt) return {};
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "DES-ECB", "provider=legacy");
  if (!cipher) return {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(data.size() + 8, '\0');
  int n1 = 0, n2 = 0;
  EVP_EncryptInit_ex2(ctx, cipher, reinterpret_cast<const unsigned char*>(key8.data()), nullptr, nullptr);
  // Without this OpenSSL would add a whole block of padding to data that already fills its blocks,
  // and the lengths would differ. It has to follow the init call.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  out.resize(n1 + n2);
  return out;
}

}  // namespace

TEST(DesCipher, PublishedVectors) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},  // FIPS worked example
      {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
      {"3000000000000000", "1000000000000001", "958E6E627A05557B"},
      {"0123456789ABCDEF", "1111111111111111", "17668DFC7292532D"},
  };
  for (const auto& c : cases) {
    const TDesRoundKeys keys = DesKeySchedule(BlockFromHex(c.key));
    const TDesBlock enc = DesProcessBlock(TDesDirection::Encrypt, BlockFromHex(c.plain), keys);
    EXPECT_EQ(HexOf(enc), c.cipher) << c.key;
    // Decryption takes the same round keys as encryption; only the direction differs.
    EXPECT_EQ(HexOf(DesProcessBlock(TDesDirection::Decrypt, enc, keys)), c.plain) << c.key;
  }
}

TEST(DesCipher, MatchesOpenSslLegacyProvider) {
  const std::string probe = OpenSslDesEcb("12345678", std::string(8, 'a'));
  ASSERT_FALSE(probe.empty()) << "OpenSSL's legacy provider (ossl-modules/legacy.so of libssl3) is needed to check DES "
                                 "against it";
  // The fixed seed makes a failing round repeatable by its number.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from one to five blocks: round 0 gives 8 bytes, round 4 gives 40, round 5 gives
    // 8 again.
    std::string key(8, '\0'), data(8 * (1 + round % 5), '\0');
    for (auto& c : key) c = static_cast<char>(rng());
    for (auto& c : data) c = static_cast<char>(rng());
    data.back() = static_cast<char>(1 + rng() % 255);  // never ends with NUL
    ASSERT_EQ(DesEncryptString(data, key), OpenSslDesEcb(key, data)) << round;
    ASSERT_EQ(DesDecryptString(DesEncryptString(data, key), key), data) << round;
  }
  // The program's own key: the first 8 digits of the MD5 text of the seed.
  const std::string keyText = PasswordKeyText();
  // One side gets the whole 32-character text and the other its first 8, so this also shows that
  // later key characters do not count.
  EXPECT_EQ(DesEncryptString("secret!!", keyText), OpenSslDesEcb(keyText.substr(0, 8), "secret!!"));
}

TEST(PasswordCrypt, KeyAndStoredForm) {
  EXPECT_EQ(PasswordKeyText().size(), 32u);
  EXPECT_EQ(PasswordKeyText(), LowerCase(PasswordKeyText()));
  struct Case {
    std::string plain;
    size_t hexLen;
  } cases[] = {{"a", 16}, {"12345678", 16}, {"123456789", 32}, {"1234567890123456", 32}, {"p\x00w", 16}};
  // The literal in the table stops at its NUL when it becomes a std::string, so the length is
  // given here.
  cases[4].plain = std::string("p\0w", 3);  // NUL inside survives
  for (const auto& c : cases) {
    const std::string stored = EncryptPassword(c.plain);
    // A begun block counts in full: 9 characters take two blocks, 16 bytes, 32 digits.
    EXPECT_EQ(stored.size(), c.hexLen) << c.plain;
    EXPECT_EQ(stored, UpperCase(stored));
    EXPECT_EQ(DecryptPassword(stored), c.plain);
    EXPECT_EQ(DecryptPassword(LowerCase(stored)), c.plain);
    EXPECT_EQ(DecryptPassword(stored + "F"), c.plain) << "odd length uses the even prefix";
  }
  const std::string twice = EncryptPassword("abcdefghabcdefgh");
  EXPECT_EQ(twice.substr(0, 16), twice.substr(16, 16)) << "electronic code book: equal blocks";
  EXPECT_EQ(EncryptPassword("x"), DesEncryptToHex("x", PasswordKeyText()));
}

TEST(PasswordCrypt, Errors) {
  try {
    EncryptPassword(std::string("ab\0", 3));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
  }
  try {
    // Sixteen digits with only the last one wrong, so the length cannot be the cause of the error.
    DecryptPassword("0123456789ABCDEG");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: not a Hex String");
  }
  EXPECT_EQ(HexPairToByte("fF"), 255);
  EXPECT_EQ(DesEncryptString("", "k"), "");
  // A short key is completed with NUL characters.
  EXPECT_EQ(DesEncryptString("abc", "k"), DesEncryptString("abc", std::string("k\0\0\0\0\0\0\0", 8)));
  EXPECT_EQ(DesEncryptString("abc", "12345678"), DesEncryptString("abc", "12345678zzz"));
}
