/*
 * Walks SQL text character by character to find parameters, cut the tail or split a script. The
 * three walks share SkipLiteral, which jumps over a whole quoted text, name or comment by the
 * rules of the dialect and returns the position unchanged for an ordinary character. The callers
 * treat an unchanged position as the sign to look at that character themselves.
 */
#include "USqlText.h"

#include "USysUtils.h"

namespace {

// Blanks between SQL tokens (no other control characters).
bool IsSqlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Bytes from 0x80 up count as name characters, so UTF-8 letters stay whole. A digit may come
// first: ":1" gives the name "1".
bool IsNameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         u >= 0x80;
}

// When a quoted text, back-quoted name or comment starts at pos, the position
// just after it; otherwise pos. comment tells which of the two it was; an
// unterminated one runs to the end of the text.
size_t SkipLiteral(std::string_view s, size_t pos, const TSqlSyntax& syn, bool* comment = nullptr,
                   bool* executable = nullptr) {
  const size_t n = s.size();
  // pos must be below the size, as the callers' loops ensure.
  char c = s[pos];
  if (comment) *comment = false;
  if (executable) *executable = false;
  if (c == '\'' || c == '"' || c == '`') {
    size_t i = pos + 1;
    while (i < n) {
      if (s[i] == '\\' && syn.BackslashEscapes && c != '`') {
        // May step past the end when the text stops at a backslash; the loop then ends and n is
        // returned.
        i += 2;
        continue;
      }
      if (s[i] == c) {
        // In 'it''s' the quote at 3 is followed by another, so the scan goes on at 5 and closes at
        // 6, returning 7.
        if (i + 1 < n && s[i + 1] == c) {  // doubled quote
          i += 2;
          continue;
        }
        return i + 1;
      }
      ++i;
    }
    return n;
  }
  bool lineComment = false;
  if (c == '#' && syn.HashComments) lineComment = true;
  if (c == '-' && pos + 1 < n && s[pos + 1] == '-') {
    // With the blank required, "5--1" remains an expression; without it, "--1" is a comment.
    if (!syn.DashCommentNeedsBlank || pos + 2 >= n || IsSqlSpace(s[pos + 2])) lineComment = true;
  }
  if (lineComment) {
    if (comment) *comment = true;
    size_t e = s.find('\n', pos);
    return e == std::string_view::npos ? n : e + 1;
  }
  if (c == '/' && pos + 1 < n && s[pos + 1] == '*') {
    if (comment) *comment = true;
    if (executable && pos + 2 < n && (s[pos + 2] == '!' || (s[pos + 2] == 'M' && pos + 3 < n && s[pos + 3] == '!')))
      *executable = true;
    size_t e = s.find("*/", pos + 2);
    return e == std::string_view::npos ? n : e + 2;
  }
  return pos;
}

}  // namespace

std::vector<TSqlParamRef> FindSqlParamRefs(std::string_view sql, const TSqlSyntax& syntax) {
  std::vector<TSqlParamRef> refs;
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    size_t after = SkipLiteral(sql, i, syntax);
    if (after != i) {
      i = after;
      continue;
    }
    if (sql[i] == ':') {
      // In ":::x" the first two colons are skipped as a pair, and the third is no reference
      // because a colon stands before it.
      bool prevColon = i > 0 && sql[i - 1] == ':';
      if (!prevColon && i + 1 < n && IsNameChar(sql[i + 1])) {
        size_t e = i + 1;
        while (e < n && IsNameChar(sql[e])) ++e;
        // For "id=:ab" this stores offset 3, length 3 and the name "ab".
        refs.push_back({i, e - i, std::string(sql.substr(i + 1, e - i - 1))});
        i = e;
        continue;
      }
      if (i + 1 < n && sql[i + 1] == ':') {  // "::" cast: both colons are skipped
        i += 2;
        continue;
      }
    }
    ++i;
  }
  return refs;
}

// A repeated name is listed again: "a=:x or b=:x" becomes "a=? or b=?" with the names x, x, so
// names can be bound by position.
std::string ReplaceSqlParams(std::string_view sql, const TSqlSyntax& syntax,
                             std::vector<std::string>& names) {
  names.clear();
  std::string out;
  out.reserve(sql.size());
  size_t last = 0;
  for (TSqlParamRef& r : FindSqlParamRefs(sql, syntax)) {
    out.append(sql.substr(last, r.Offset - last));
    out.push_back('?');
    last = r.Offset + r.Length;
    names.push_back(std::move(r.Name));
  }
  out.append(sql.substr(last));
  return out;
}

std::string TrimSqlTail(std::string_view sql, const TSqlSyntax& syntax) {
  const size_t n = sql.size();
  // End of the last content seen so far. In "SELECT 1; -- x" it stops at 8, and the ";" and the
  // comment do not move it. In "a; b;" the b moves it past the first ";", which therefore stays.
  size_t contentEnd = 0;
  size_t i = 0;
  while (i < n) {
    bool comment = false, executable = false;
    const size_t after = SkipLiteral(sql, i, syntax, &comment, &executable);
    if (after != i) {
      if (!comment || executable) contentEnd = after;
      i = after;
      continue;
    }
    if (!IsSqlSpace(sql[i]) && sql[i] != ';') contentEnd = i + 1;
    ++i;
  }
  return std::string(sql.substr(0, contentEnd));
}

std::vector<TSqlStatement> SplitSqlScript(std::string_view s, const TSqlSyntax& syntax) {
  std::vector<TSqlStatement> result;
  std::string delimiter = ";";
  const size_t n = s.size();
  size_t i = 0;
  int line = 1;
  // Counts the line breaks in [from, to). The ranges passed follow one another without overlap, so
  // each break counts once.
  auto advanceLines = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
      if (s[k] == '\n') ++line;
  };

  while (i < n) {
    // Blanks before a statement; a DELIMITER line may stand here.
    size_t start = i;
    while (start < n && IsSqlSpace(s[start])) ++start;
    advanceLines(i, start);
    i = start;
    if (i >= n) break;
    // Recognised only where a statement could begin, and only with a blank after the word, so a
    // longer word with the same start is ordinary text.
    if (StartsText("delimiter", s.substr(i, 9)) && i + 9 < n && (s[i + 9] == ' ' || s[i + 9] == '\t')) {
      size_t eol = s.find('\n', i);
      if (eol == std::string_view::npos) eol = n;
      std::string d = Trim(s.substr(i + 9, eol - i - 9));
      size_t blank = d.find_first_of(" \t");
      if (blank != std::string::npos) d.resize(blank);
      // The delimiter must not become empty: it would match at every position without moving on,
      // and the outer loop would never end.
      if (!d.empty()) delimiter = d;
      advanceLines(i, eol);
      // Stops on the line break itself, which the blank skipping of the next round counts.
      i = eol;
      continue;
    }

    // A comment in front belongs to the statement, so the line recorded may be that of the
    // comment.
    int stmtLine = line;
    bool content = false;
    size_t p = i;
    size_t end = n, next = n;
    while (p < n) {
      // Tested before SkipLiteral, so a delimiter that looks like the start of a comment still
      // works. Delimiters inside literals are not met here, because those are skipped whole.
      if (s.compare(p, delimiter.size(), delimiter) == 0) {
        end = p;
        next = p + delimiter.size();
        break;
      }
      bool comment = false, executable = false;
      size_t after = SkipLiteral(s, p, syntax, &comment, &executable);
      if (after != p) {
        if (!comment || executable) content = true;
        p = after;
        continue;
      }
      if (!IsSqlSpace(s[p])) content = true;
      ++p;
    }
    // Without a closing delimiter end is n, so the last statement is kept; the empty one in ";;"
    // has no content and is dropped.
    if (content) result.push_back({Trim(s.substr(i, end - i)), stmtLine});
    advanceLines(i, next);
    i = next;
  }
  return result;
}
