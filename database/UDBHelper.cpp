/*
 * Builds pieces of SQL text in neutral form and leaves dialect differences to virtual calls. Table
 * names, column lists, assignments and key conditions all pass through QuoteName, so a subclass
 * that overrides it changes them together. The list builders pair field names with parameter
 * expressions by index, so both lists must have the same order and length. The result is text
 * only; nothing is executed here.
 */
#include "UDBHelper.h"

#include "UClassName.h"
#include "USysUtils.h"
#include "UUniConnection.h"

std::string TDBHelper::QuoteName(std::string_view name) const { return std::string(name); }

std::string TDBHelper::GetFullTableName(std::string_view schema, std::string_view table) const {
  std::string quotedTable = QuoteName(Trim(table));
  std::string s = Trim(schema);
  if (s.empty()) return quotedTable;
  return QuoteName(s) + "." + quotedTable;
}

// Returns only the body of the literal: O'Brien becomes O''Brien, and the caller adds the outer
// quotes.
std::string TDBHelper::EscapeString(std::string_view text) const { return StringReplace(text, "'", "''", true); }

std::string TDBHelper::GetUpsertSql(std::string_view, std::string_view, std::string_view, const TStringList&,
                                    const TStringList&) const {
  throw Exception("Abstract Error");
}

std::string TDBHelper::GetParamExpr(std::string_view paramName, std::string_view) const {
  return ":" + std::string(paramName);
}

std::string TDBHelper::GetLobParamExpr(std::string_view paramName, std::string_view) const {
  return ":" + std::string(paramName);
}

std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
  if (UseStringToDateFunction())
    throw Exception("Class: " + ClassNameOf(*this) + " Should implement GetStringToDateFunction");
  return {};
}

std::string TDBHelper::GetDateSelectExpr(std::string_view columnName, std::string_view) const {
  return QuoteName(columnName);
}

std::string TDBHelper::GetNumberSelectExpr(std::string_view columnName, std::string_view) const {
  return QuoteName(columnName);
}

std::string TDBHelper::JoinQuotedNames(const TStringList& names) const {
  std::string r;
  for (int i = 0; i < names.Count(); ++i) {
    if (i) r += ",";
    r += QuoteName(names[i]);
  }
  return r;
}

std::string TDBHelper::EscapeStringFor(const TUniConnection* connection, std::string_view text) const {
  if (connection && connection->Connected()) return connection->EscapeString(text);
  return EscapeString(text);
}

// With key id, fields id and name and expressions :id and :name, Columns is id,name, Values is
// :id,:name and Assignments is name=:name. When the key is the only field, Assignments stays empty
// and the caller must allow for that.
TDBHelper::TUpsertLists TDBHelper::BuildUpsertLists(std::string_view keyField, const TStringList& fieldNames,
                                                    const TStringList& paramExprs) const {
  TUpsertLists l;
  for (int i = 0; i < fieldNames.Count(); ++i) {
    const std::string& f = fieldNames[i];
    const std::string& e = paramExprs[i];
    if (i) {
      l.Columns += ",";
      l.Values += ",";
    }
    l.Columns += QuoteName(f);
    l.Values += e;
    if (f != keyField) {
      // Tests the text instead of the index, because the key is skipped: with the key first, an
      // index test would put a comma before the first assignment.
      if (!l.Assignments.empty()) l.Assignments += ",";
      l.Assignments += QuoteName(f) + "=" + e;
    }
  }
  return l;
}

void TDBHelper::AppendBytesLiteral(std::string& out, std::string_view bytes) const {
  out += '\'';
  AppendEscapedString(out, bytes);
  out += '\'';
}

std::string TDBHelper::KeyCondition(std::string_view keyField, const TStringList& fieldNames,
                                    const TStringList& paramExprs) const {
  for (int i = 0; i < fieldNames.Count(); ++i)
    if (fieldNames[i] == keyField) return QuoteName(keyField) + "=" + paramExprs[i];
  throw Exception("List index out of bounds (-1)");
}

bool TDBHelper::IsQuotedWith(std::string_view name, char open, char close) {
  if (name.size() < 2 || name.front() != open || name.back() != close) return false;
  const std::string_view inner = name.substr(1, name.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    // A doubled close quote is skipped as a pair; a lone one means the identifier ended early. So
    // [a]]b] passes, while [a].[b] fails at the ] before the dot.
    if (inner[i] != close) continue;
    if (i + 1 < inner.size() && inner[i + 1] == close)
      ++i;
    else
      return false;
  }
  return true;
}

// Does not look for quotes already present, so a quoted name would be quoted a second time.
std::string TDBHelper::QuoteWith(std::string_view name, char open, char close) {
  std::string r;
  r.reserve(name.size() + 2);
  r += open;
  for (const char c : name) {
    r += c;
    if (c == close) r += close;
  }
  r += close;
  return r;
}
