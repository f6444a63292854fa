// A server's public key as the SSH component sees it: its type and encoded
// data, the MD5 fingerprint and the bit count, under a name (the host).
#pragma once

#include <string>

class TScKey {
public:
  TScKey() = default;
  // Loads a key from its type ("ssh-rsa", "ssh-ed25519", ...) and base64
  // data; raises Exception when the data is not a valid public key.
  void LoadFromBase64(const std::string& type, const std::string& base64);
  // Copies the key data (not the name) of another key.
  void Assign(const TScKey& other);

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  // True once key data has been loaded.
  bool Ready() const { return !FBase64.empty(); }
  const std::string& KeyType() const { return FType; }
  const std::string& Base64() const { return FBase64; }
  // MD5 of the key blob as hexadecimal pairs separated by ":".
  const std::string& MD5Fingerprint() const { return FFingerprint; }
  int BitCount() const { return FBits; }
  // Same key data (type and encoded key), whatever the names.
  bool SameKey(const TScKey& other) const { return FType == other.FType && FBase64 == other.FBase64; }

private:
  std::string FName;
  std::string FType;
  std::string FBase64;
  std::string FFingerprint;
  int FBits = 0;
};
