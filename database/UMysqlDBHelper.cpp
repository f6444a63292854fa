#include "UMysqlDBHelper.h"

#include <vector>

#include "USysUtils.h"

namespace {

// True for a text that is one complete back-quoted identifier.
bool IsQuotedIdentifier(std::string_view s) {
  if (s.size() < 2 || s.front() != '`' || s.back() != '`') return false;
  std::string_view inner = s.substr(1, s.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '`') continue;
    if (i + 1 < inner.size() && inner[i + 1] == '`')
      ++i;
    else
      return false;
  }
  return true;
}

int CountOccurrences(std::string_view text, std::string_view sub) {
  int n = 0;
  for (size_t p = text.find(sub); p != std::string_view::npos; p = text.find(sub, p + sub.size())) ++n;
  return n;
}

// The text between the first "varchar(" and the next ")", read as an
// integer; raises the conversion error for anything else.
int VarcharLength(const std::string& lowerType) {
  std::string between;
  size_t open = lowerType.find("varchar(");
  if (open != std::string::npos) {
    size_t start = open + 8;
    size_t close = lowerType.find(')', start);
    if (close != std::string::npos) between = lowerType.substr(start, close - start);
  }
  int64_t v = 0;
  if (!TryStrToInt64(between, v) || v < INT32_MIN || v > INT32_MAX)
    throw Exception("'" + between + "' is not a valid integer value");
  return static_cast<int>(v);
}

}  // namespace

std::string TMysqlDBHelper::QuoteName(std::string_view name) const {
  if (IsQuotedIdentifier(name)) return std::string(name);
  return "`" + StringReplace(name, "`", "``", true) + "`";
}

namespace {

// Line breaks, NUL and Ctrl-Z are escaped too: a client reading a script
// drops the CR of a CR LF, refuses a NUL and may stop at a Ctrl-Z.
void AppendMysqlEscaped(std::string& out, std::string_view text, std::string_view quote) {
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += quote; break;
      case '\0': out += "\\0"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\x1A': out += "\\Z"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::string TMysqlDBHelper::EscapeString(std::string_view text) const {
  std::string r;
  r.reserve(text.size() + 8);
  AppendMysqlEscaped(r, text, "\\'");
  return r;
}

void TMysqlDBHelper::AppendEscapedString(std::string& out, std::string_view text) const {
  AppendMysqlEscaped(out, text, "''");
}

std::string TMysqlDBHelper::GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                                         const TStringList& fieldNames, const TStringList& paramExprs) const {
  TUpsertLists l = BuildUpsertLists(keyField, fieldNames, paramExprs);
  std::string sql = "INSERT INTO " + GetFullTableName(schema, table) + " (" + l.Columns + ")\r\nVALUES (" +
                    l.Values + ")";
  // With nothing but the key to assign, the key itself is assigned: the
  // statement stays valid and a duplicate row changes nothing.
  if (l.Assignments.empty() && fieldNames.Count() > 0) {
    std::string k = QuoteName(keyField);
    l.Assignments = k + "=" + k;
  }
  return sql + "\r\nON DUPLICATE KEY UPDATE " + l.Assignments;
}

std::string TMysqlDBHelper::AddRowLimit(std::string_view sql, int rowCount) const {
  return std::string(sql) + " limit " + IntToStr(rowCount);
}

bool TMysqlDBHelper::CanCountRecords(TUniConnection*, std::string_view sql) const {
  return CountOccurrences(LowerCase(sql), "select") < 2;
}

void TMysqlDBHelper::AdjustCreateTableTypes(TStringList& columnTypes) const {
  // New tables store 4 bytes per character (utf8mb4) and a row holds at most
  // 65,535 bytes: the varchar lengths may add up to at most
  // MaxVarcharCharsPerRow, leaving room for the other columns.
  std::vector<int> lengths(columnTypes.Count(), -1);
  int64_t sum = 0;
  for (int i = 0; i < columnTypes.Count(); ++i) {
    std::string t = LowerCase(columnTypes.ValueFromIndex(i));
    if (t.find("varchar") == std::string::npos) continue;
    lengths[i] = VarcharLength(t);
    sum += lengths[i];
  }
  if (sum <= MaxVarcharCharsPerRow) return;
  for (int i = 0; i < columnTypes.Count(); ++i) {
    if (lengths[i] <= 250) continue;
    columnTypes.SetValueFromIndex(i, "text");
    sum -= lengths[i];
    lengths[i] = -1;
  }
  // Still too wide (many short varchars): the longest become text, the
  // later of two equal ones first, until the row fits.
  while (sum > MaxVarcharCharsPerRow) {
    int longest = -1;
    for (int i = 0; i < columnTypes.Count(); ++i)
      if (lengths[i] >= 0 && (longest < 0 || lengths[i] >= lengths[longest])) longest = i;
    columnTypes.SetValueFromIndex(longest, "text");
    sum -= lengths[longest];
    lengths[longest] = -1;
  }
}

void TMysqlDBHelper::AppendBytesLiteral(std::string& out, std::string_view bytes) const {
  static const char kHex[] = "0123456789ABCDEF";
  out += "X'";
  for (const char c : bytes) {
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 0x0F];
  }
  out += '\'';
}
