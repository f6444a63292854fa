// INI files: sections and keys looked up without regard to letter case,
// values kept raw (no quoting or escaping), order, comments and unknown keys
// kept, CR LF line ends on write. Reading accepts CR LF, LF or CR and skips a
// leading UTF-8 byte-order mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
  // Loads the file when it exists; loading never writes it. With autoFlush
  // every write reaches the file before the call returns; otherwise
  // UpdateFile writes.
  explicit TIniFile(std::string fileName, bool autoFlush = true);
  // An INI object that lives in memory only (no file name).
  TIniFile();

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def = {}) const;
  // Raises Exception for a value holding a line break, a key that is empty,
  // holds "=" or a line break or starts like a comment or section, and a
  // section name holding a line break: any of them would corrupt the
  // file.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  int64_t ReadInteger(std::string_view section, std::string_view ident, int64_t def) const;
  void WriteInteger(std::string_view section, std::string_view ident, int64_t value);
  // True when the value begins with "1", false for any other non-empty
  // value, def when the key is missing or empty.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  // Writes "1" or "0".
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;        // key names in order
  std::vector<std::string> ReadSectionValues(std::string_view section) const;  // "key=value" in order
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view ident);

  // The whole file as text (CR LF line ends) and back.
  std::string GetText() const;
  void SetText(std::string_view text);

  // Writes the file (through a temporary file and a rename, so a failed write
  // never leaves a half-written file). Raises Exception on failure.
  void UpdateFile();
  bool Modified() const { return FModified; }

private:
  struct TEntry {
    std::string Key;   // empty for a comment or blank line
    std::string Value; // the raw value, or the whole comment line
    bool IsComment = false;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
  };

  void Parse(std::string_view text);
  static void CheckWritable(std::string_view section, std::string_view ident, std::string_view value);
  const TSection* FindSection(std::string_view name) const;
  TSection* FindSection(std::string_view name);
  void Changed();

  std::string FFileName;
  bool FAutoFlush = false;
  bool FModified = false;
  std::vector<std::string> FPreamble;  // lines before the first section
  std::vector<TSection> FSections;
};
