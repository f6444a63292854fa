/*
 * Holds an INI text as preamble lines plus sections with their entries in file order, and finds
 * names by linear search. Parse fills these lists and GetText rebuilds the text from them, so
 * comments, blank lines, duplicates and their order survive a load and save. Edits change the
 * lists first and then call Changed, which marks the object modified and, with auto flush and a
 * file name, rewrites the whole file through UpdateFile.
 */
#include "UIniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "UFileHandle.h"
#include "UPaths.h"
#include "USysUtils.h"

TIniFile::TIniFile() = default;

// A file that cannot be opened leaves the object empty without an error; the name is kept, so a
// later write can create it.
TIniFile::TIniFile(std::string fileName, bool autoFlush) : FFileName(std::move(fileName)), FAutoFlush(autoFlush) {
  std::ifstream in(FFileName, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  // Loading is not a change: the file is left exactly as it is.
  Parse(ss.str());
}

void TIniFile::SetText(std::string_view text) {
  Parse(text);
  Changed();
}

void TIniFile::Parse(std::string_view text) {
  FPreamble.clear();
  FSections.clear();
  // The mark has to go before the lines are split, or a first line "[A]" would not start with its
  // bracket. GetText does not write it back.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, e == std::string_view::npos ? std::string_view::npos : e - pos);
    // CR LF counts as one break; taken as two, it would add a blank line after each line on every
    // load and save.
    if (e == std::string_view::npos) pos = text.size();
    else pos = (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? e + 2 : e + 1;

    std::string trimmed = Trim(line);
    // "[Main]" has 6 characters, so substr(1, 4) gives "Main"; blanks inside the brackets stay
    // part of the name.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      FSections.push_back({trimmed.substr(1, trimmed.size() - 2), {}});
      continue;
    }
    TEntry entry;
    size_t eq = line.find('=');
    // The first "=" divides: "a = b=c" gives key "a" and value " b=c" with its blank. A line
    // without one is kept whole as a comment, so saving does not lose it.
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#' || eq == std::string_view::npos) {
      entry.IsComment = true;
      entry.Value = std::string(line);
    } else {
      entry.Key = Trim(line.substr(0, eq));
      entry.Value = std::string(line.substr(eq + 1));
    }
    // Lines ahead of the first section are kept as text only, so ReadString cannot find a key
    // there.
    if (FSections.empty()) FPreamble.push_back(std::string(line));
    else FSections.back().Entries.push_back(std::move(entry));
  }
}

std::string TIniFile::GetText() const {
  std::string out;
  for (const auto& l : FPreamble) out += l + "\r\n";
  for (const auto& s : FSections) {
    out += "[" + s.Name + "]\r\n";
    for (const auto& e : s.Entries) {
      if (e.IsComment) out += e.Value + "\r\n";
      else out += e.Key + "=" + e.Value + "\r\n";
    }
  }
  return out;
}

// The first of several sections with the same name wins. The pointer holds only until FSections
// grows or shrinks.
const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  for (const auto& s : FSections)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
  for (auto& s : FSections)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

// def stands for a missing key only; "k=" returns its empty value.
std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  if (const TSection* s = FindSection(section))
    for (const auto& e : s->Entries)
      if (!e.IsComment && SameText(e.Key, ident)) return e.Value;
  return std::string(def);
}

void TIniFile::CheckWritable(std::string_view section, std::string_view ident, std::string_view value) {
  // Values are stored raw, so a line break would split the entry and turn its
  // second part into a stray line (or a key or section of its own).
  auto breaks = [](std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; };
  if (breaks(section))
    throw Exception("Invalid INI section name \"" + std::string(section) + "\"");
  std::string key = Trim(ident);
  // The first characters are tested on the trimmed key because Parse trims too. Key "a=b" with
  // value "c" would come back as key "a" with value "b=c".
  if (key.empty() || breaks(ident) || ident.find('=') != std::string_view::npos || key[0] == ';' || key[0] == '#' ||
      key[0] == '[')
    throw Exception("Invalid INI key name \"" + std::string(ident) + "\" in section [" + std::string(section) + "]");
  if (breaks(value))
    throw Exception("Cannot write a line break into the INI value of [" + std::string(section) + "] " + key);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  CheckWritable(section, ident, value);
  TSection* s = FindSection(section);
  if (!s) {
    FSections.push_back({std::string(section), {}});
    s = &FSections.back();
  }
  for (auto& e : s->Entries)
    if (!e.IsComment && SameText(e.Key, ident)) {
      e.Value = std::string(value);
      Changed();
      return;
    }
  // New keys go behind the last key of the section, before trailing blank lines.
  size_t at = s->Entries.size();
  while (at > 0 && s->Entries[at - 1].IsComment && Trim(s->Entries[at - 1].Value).empty()) --at;
  // With the entries a=1, blank, blank, at goes from 3 down to 1 and the new key lands right after
  // a=1.
  s->Entries.insert(s->Entries.begin() + static_cast<std::ptrdiff_t>(at), TEntry{std::string(ident), std::string(value), false});
  Changed();
}

int64_t TIniFile::ReadInteger(std::string_view section, std::string_view ident, int64_t def) const {
  return StrToInt64Def(ReadString(section, ident, ""), def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int64_t value) {
  WriteString(section, ident, IntToStr(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  std::string v = ReadString(section, ident, "");
  if (v.empty()) return def;
  return v[0] == '1';
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  if (const TSection* s = FindSection(section))
    for (const auto& e : s->Entries)
      if (!e.IsComment && SameText(e.Key, ident)) return true;
  return false;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> r;
  for (const auto& s : FSections) r.push_back(s.Name);
  return r;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> r;
  if (const TSection* s = FindSection(section))
    for (const auto& e : s->Entries)
      if (!e.IsComment) r.push_back(e.Key);
  return r;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> r;
  if (const TSection* s = FindSection(section))
    for (const auto& e : s->Entries)
      if (!e.IsComment) r.push_back(e.Key + "=" + e.Value);
  return r;
}

// Removes the first match only; without a match nothing changes and nothing is written.
void TIniFile::EraseSection(std::string_view section) {
  for (auto it = FSections.begin(); it != FSections.end(); ++it)
    if (SameText(it->Name, section)) {
      FSections.erase(it);
      Changed();
      return;
    }
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  if (TSection* s = FindSection(section))
    for (auto it = s->Entries.begin(); it != s->Entries.end(); ++it)
      if (!it->IsComment && SameText(it->Key, ident)) {
        s->Entries.erase(it);
        Changed();
        return;
      }
}

// Should UpdateFile raise, the change stays in memory and FModified stays true, so the write can
// be tried again.
void TIniFile::Changed() {
  FModified = true;
  if (FAutoFlush && !FFileName.empty()) UpdateFile();
}

void TIniFile::UpdateFile() {
  if (FFileName.empty()) return;
  const std::string text = GetText();
  // Next to the target, so the rename stays within one file system and replaces the file in one
  // step; the process id keeps two programs apart.
  const std::string tmp = FFileName + ".tmp" + std::to_string(::getpid());
  mode_t mode = 0644;
  struct stat st;
  // Asks for the old file's permission bits, or 0644 for a first file; the umask applies to both.
  if (::stat(FFileName.c_str(), &st) == 0) mode = st.st_mode & 07777;
  TFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd.Valid()) throw Exception("Cannot create file \"" + FFileName + "\". " + std::strerror(errno));
  // Closing comes before the rename because a write error may surface only at the close.
  if (!WriteAll(fd.Get(), text) || !fd.Close() || ::rename(tmp.c_str(), FFileName.c_str()) != 0) {
    // unlink may change errno, so it is saved first.
    int err = errno;
    ::unlink(tmp.c_str());
    throw Exception("Cannot write file \"" + FFileName + "\". " + std::strerror(err));
  }
  FModified = false;
}
