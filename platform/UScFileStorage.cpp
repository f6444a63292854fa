/*
 * Keeps keys in a text file with one line per key. FindKey parses the file afresh on each call,
 * and AddKey rewrites it whole: it copies the other entries, appends the new one, and swaps the
 * result in by renaming.
 */
#include "UScFileStorage.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "UPaths.h"
#include "UStringList.h"
#include "USysUtils.h"

namespace {

struct TLine {
  std::string Name, Type, Base64;
};

std::vector<TLine> ReadLines(const std::string& fileName) {
  std::vector<TLine> lines;
  std::ifstream in(fileName, std::ios::binary);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    TLine l;
    // Lines with fewer than three fields are skipped, so the next AddKey drops them from the file.
    if (fields >> l.Name >> l.Type >> l.Base64) lines.push_back(std::move(l));
  }
  return lines;
}

}  // namespace

std::string TScFileStorage::FileName() const { return JoinPath(FPath, "ssh_host_keys.txt"); }

std::optional<TScKey> TScFileStorage::FindKey(const std::string& name) const {
  for (const TLine& l : ReadLines(FileName())) {
    if (!SameText(l.Name, name)) continue;
    TScKey key;
    key.SetName(l.Name);
    try {
      key.LoadFromBase64(l.Type, l.Base64);
    } catch (const Exception&) {
      // A damaged line counts as a key that is not ready for use.
    }
    return key;
  }
  return std::nullopt;
}

void TScFileStorage::AddKey(const TScKey& key) {
  // Blanks separate the fields, so a name containing one could not be read back.
  if (key.Name().empty() || key.Name().find_first_of(" \t\r\n") != std::string::npos)
    throw Exception("Invalid key name \"" + key.Name() + "\".");
  if (!key.Ready()) throw Exception("The key \"" + key.Name() + "\" holds no key data.");
  std::string text;
  for (const TLine& l : ReadLines(FileName()))
    if (!SameText(l.Name, key.Name())) text += l.Name + " " + l.Type + " " + l.Base64 + "\n";
  text += key.Name() + " " + key.KeyType() + " " + key.Base64() + "\n";
  ForceDirectories(FPath, 0700);
  // Writing to a second file in the same folder and renaming it means a reader sees the old list
  // or the new one, never half of one.
  const std::string tmp = FileName() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw Exception("Cannot write file \"" + tmp + "\".");
  }
  if (std::rename(tmp.c_str(), FileName().c_str()) != 0) {
    DeleteFile(tmp);
    throw Exception("Cannot write file \"" + FileName() + "\".");
  }
}
