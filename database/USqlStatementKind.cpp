/*
 * Tells from the leading words of a statement whether it changes a database, schema, table or
 * view. A small scanner hands out one word at a time and advances a position that the caller keeps
 * between calls. The caller checks the verb first and then searches the following words for the
 * kind of object.
 */
#include "USqlStatementKind.h"

#include <array>
#include <string>

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The next bare word from pos on, lower-cased; empty at the end or at "(".
std::string NextWord(std::string_view s, size_t& pos) {
  const size_t n = s.size();
  while (pos < n) {
    const char c = s[pos];
    // The position stays at the parenthesis, so further calls return empty as well and words
    // inside a column list are never seen.
    if (c == '(') return {};
    if (c == '-' && pos + 1 < n && s[pos + 1] == '-') {
      const size_t e = s.find('\n', pos);
      // A comment or quote without an end moves the position to the end of the text, which
      // finishes the scan.
      pos = e == std::string_view::npos ? n : e + 1;
    } else if (c == '#') {
      const size_t e = s.find('\n', pos);
      pos = e == std::string_view::npos ? n : e + 1;
    } else if (c == '/' && pos + 1 < n && s[pos + 1] == '*') {
      const size_t e = s.find("*/", pos + 2);
      pos = e == std::string_view::npos ? n : e + 2;
    } else if (c == '\'' || c == '"' || c == '`') {
      // Quoted text is skipped whole, so a name such as `table` is not mistaken for the keyword.
      const size_t e = s.find(c, pos + 1);
      pos = e == std::string_view::npos ? n : e + 1;
    } else if (IsWordChar(c)) {
      std::string word;
      while (pos < n && IsWordChar(s[pos])) {
        const char w = s[pos++];
        word += (w >= 'A' && w <= 'Z') ? static_cast<char>(w - 'A' + 'a') : w;
      }
      return word;
    } else {
      ++pos;
    }
  }
  return {};
}

template <size_t N>
bool OneOf(const std::string& word, const std::array<const char*, N>& words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

}  // namespace

bool ChangesSchemasOrTables(std::string_view statement) {
  size_t pos = 0;
  const std::string verb = NextWord(statement, pos);
  if (!OneOf(verb, std::array{"create", "drop", "rename", "alter"})) return false;
  static const std::array kinds{"database", "databases", "schema", "table", "tables", "view"};
  static const std::array others{"temporary", "index",   "procedure", "function", "trigger", "event",
                                 "user",      "role",    "server",    "sequence", "package", "tablespace",
                                 "logfile",   "spatial", "fulltext",  "unique",   "aggregate"};
  // The kind follows the verb, perhaps after "or replace", "online",
  // "algorithm=...", "definer=..." or "sql security ...".
  for (int i = 0; i < 12; ++i) {
    const std::string word = NextWord(statement, pos);
    if (word.empty()) return false;
    if (OneOf(word, kinds)) return true;
    // The first known word decides: "create or replace view v" passes over two words and is true
    // at "view", while "create temporary table t" ends here at "temporary", before "table" is
    // read.
    if (OneOf(word, others)) return false;
  }
  return false;
}
