// Accepted server keys kept in a folder: one file, "ssh_host_keys.txt", of
// lines "name type base64". The file is read on every look-up so that keys
// accepted by another run are seen.
#pragma once

#include <optional>
#include <string>

#include "UScKey.h"

class TScFileStorage {
public:
  TScFileStorage() = default;
  explicit TScFileStorage(std::string path) : FPath(std::move(path)) {}

  const std::string& Path() const { return FPath; }
  void SetPath(const std::string& path) { FPath = path; }
  std::string FileName() const;

  // The stored key of that name (letter case ignored), if any.
  std::optional<TScKey> FindKey(const std::string& name) const;
  // Stores the key under its name, replacing a stored key of that name.
  // Raises Exception when the name is empty or the file cannot be written.
  void AddKey(const TScKey& key);

private:
  std::string FPath;
};
