// Lexical helpers for SQL text: ":name" parameter references and splitting a
// script into statements. Both skip quoted text, back-quoted names and
// comments, so a ";" or ":x" inside them means nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What differs between the SQL dialects the layer speaks.
struct TSqlSyntax {
  bool BackslashEscapes = true;       // a backslash escapes the next character in quoted text
  bool HashComments = true;           // "#" starts a comment that runs to the end of the line
  bool DashCommentNeedsBlank = true;  // "--" starts a comment only before a blank or line end

  static TSqlSyntax MySQL() { return {}; }
  static TSqlSyntax SQLite() { return {false, false, false}; }
};

// One ":name" reference: where it stands and the name without the colon.
struct TSqlParamRef {
  size_t Offset = 0;  // of the ":"
  size_t Length = 0;  // of ":name"
  std::string Name;
};

// Every ":name" reference outside quoted text, back-quoted names and
// comments, in text order. "::" and ":=" are not references.
std::vector<TSqlParamRef> FindSqlParamRefs(std::string_view sql, const TSqlSyntax& syntax);

// sql with every reference replaced by "?"; names gets one name per "?".
std::string ReplaceSqlParams(std::string_view sql, const TSqlSyntax& syntax,
                             std::vector<std::string>& names);

// sql without what follows its last content: blanks, ";" delimiters and
// comments at its end go (quoted text and "/*! ... */" comments stay, a ";"
// or comment inside them means nothing). What stands before is unchanged.
std::string TrimSqlTail(std::string_view sql, const TSqlSyntax& syntax);

// One statement of a script: its text without the delimiter, trimmed, and
// the 1-based line on which it starts.
struct TSqlStatement {
  std::string Text;
  int Line = 1;
};

// Splits a script at ";" (or the delimiter set by a "DELIMITER xx" line).
// Statements that hold nothing but blanks and comments are left out; a
// "/*! ... */" comment counts as content, since the server runs it.
std::vector<TSqlStatement> SplitSqlScript(std::string_view script, const TSqlSyntax& syntax);
