/*
 * Checks and describes a public key given as type and base64 text. LoadFromBase64 has libssh parse
 * the key and compute its MD5 fingerprint, then decodes the text itself and walks the wire format
 * to find the bit count.
 */
#include "UScKey.h"

#include <libssh/libssh.h>

#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "USysUtils.h"

namespace {

struct TKeyFree {
  void operator()(ssh_key k) const { ssh_key_free(k); }
};
using TKeyPtr = std::unique_ptr<std::remove_pointer_t<ssh_key>, TKeyFree>;

// Reads one SSH wire-format string (32-bit big-endian length + bytes).
bool ReadWireString(const unsigned char*& p, const unsigned char* end, const unsigned char*& data, uint32_t& len) {
  if (end - p < 4) return false;
  len = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  p += 4;
  // Compared in 64 bits, so a length larger than the remaining data is rejected before p moves.
  if (static_cast<uint64_t>(end - p) < len) return false;
  data = p;
  p += len;
  return true;
}

// Counts significant bits, skipping the leading zero byte that keeps a number positive. A 257-byte
// value of 00 followed by 80 and more gives 255 * 8 + 8 = 2048.
int MpintBits(const unsigned char* data, uint32_t len) {
  uint32_t i = 0;
  while (i < len && data[i] == 0) ++i;
  if (i == len) return 0;
  int bits = static_cast<int>(len - i - 1) * 8;
  for (unsigned c = data[i]; c; c >>= 1) ++bits;
  return bits;
}

// The key size from the exported key blob: the modulus of RSA, the prime of
// DSA, the curve of ECDSA, 256 for Ed25519.
int BlobBits(const std::string& type, const unsigned char* blob, size_t size) {
  const unsigned char* p = blob;
  const unsigned char* end = blob + size;
  const unsigned char* data;
  uint32_t len;
  if (!ReadWireString(p, end, data, len)) return 0;  // the type name
  if (type == "ssh-rsa") {
    if (!ReadWireString(p, end, data, len)) return 0;  // e
    if (!ReadWireString(p, end, data, len)) return 0;  // n
    return MpintBits(data, len);
  }
  if (type == "ssh-dss") {
    if (!ReadWireString(p, end, data, len)) return 0;  // p
    return MpintBits(data, len);
  }
  // The prefix is 16 characters long, so "ecdsa-sha2-nistp256" yields 256.
  if (type.rfind("ecdsa-sha2-nistp", 0) == 0) return StrToIntDef(type.substr(16), 0);
  if (type == "ssh-ed25519") return 256;
  return 0;
}

}  // namespace

void TScKey::LoadFromBase64(const std::string& type, const std::string& base64) {
  const enum ssh_keytypes_e kind = ssh_key_type_from_name(type.c_str());
  ssh_key raw = nullptr;
  if (kind == SSH_KEYTYPE_UNKNOWN || ssh_pki_import_pubkey_base64(base64.c_str(), kind, &raw) != SSH_OK)
    throw Exception("Invalid " + type + " public key.");
  // Frees the key on every way out, including the exception below.
  TKeyPtr key(raw);

  unsigned char* hash = nullptr;
  size_t hashLen = 0;
  if (ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_MD5, &hash, &hashLen) != 0)
    throw Exception("Cannot compute the fingerprint of the " + type + " key.");
  char* hex = ssh_get_hexa(hash, hashLen);
  ssh_clean_pubkey_hash(&hash);
  std::string fingerprint = hex ? hex : "";
  ssh_string_free_char(hex);

  // The base64 text is the exported key blob.
  std::vector<unsigned char> blob(base64.size() / 4 * 3 + 3);
  // Each 4 characters decode to 3 bytes, and padding is counted as zero bytes, so decoded may
  // exceed the blob by up to 2. The lengths inside the blob keep the parser off them.
  const int decoded = EVP_DecodeBlock(blob.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                      static_cast<int>(base64.size()));
  // If decoding fails the key is still accepted, with a bit count of 0.
  const int bits = decoded > 0 ? BlobBits(type, blob.data(), static_cast<size_t>(decoded)) : 0;
  // Members are set only after the checks that raise, so a rejected key leaves the earlier data in
  // place.
  FType = type;
  FBase64 = base64;
  FFingerprint = std::move(fingerprint);
  FBits = bits;
}

void TScKey::Assign(const TScKey& other) {
  FType = other.FType;
  FBase64 = other.FBase64;
  FFingerprint = other.FFingerprint;
  FBits = other.FBits;
}
