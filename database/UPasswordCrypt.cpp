/*
 * Both directions build the same key text anew on each call and hand it with the text to the DES
 * helpers, so one reads back what the other wrote.
 */
#include "UPasswordCrypt.h"

#include <openssl/evp.h>

#include "UDesCipher.h"
#include "USysUtils.h"

namespace {
constexpr std::string_view kSeed = "96087";
}

std::string PasswordKeyText() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(kSeed.data(), kSeed.size(), digest, &len, EVP_md5(), nullptr) != 1)
    throw Exception("Cannot compute the password key.");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // High half of the byte first: 0x3A gives "3", then "a".
  for (unsigned i = 0; i < len; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0F]);
  }
  return hex;
}

std::string EncryptPassword(std::string_view plain) { return DesEncryptToHex(plain, PasswordKeyText()); }

std::string DecryptPassword(std::string_view stored) { return DesDecryptFromHex(stored, PasswordKeyText()); }
