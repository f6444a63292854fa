/*
 * Holds the quoting and table naming as static functions, so they can be used without an instance;
 * the virtual methods forward to them. Upserts rely on the table's unique keys, and limits are
 * appended at the end.
 */
#include "USqliteDBHelper.h"

#include "USysUtils.h"

std::string TSqliteDBHelper::QuoteSqliteName(std::string_view name) {
  // The inner text may hold no "]": "[a]b]" is not one whole identifier, so it falls through to
  // the double quotes below.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']' &&
      name.substr(1, name.size() - 2).find(']') == std::string_view::npos)
    return std::string(name);
  if (IsQuotedWith(name, '"', '"')) return std::string(name);
  if (name.find(']') == std::string_view::npos) return "[" + std::string(name) + "]";
  return QuoteWith(name, '"', '"');
}

// Trimmed first, so that outer blanks do not become part of the quoted name.
std::string TSqliteDBHelper::SqliteTableName(std::string_view table) { return QuoteSqliteName(Trim(table)); }

std::string TSqliteDBHelper::QuoteName(std::string_view name) const { return QuoteSqliteName(name); }

std::string TSqliteDBHelper::GetFullTableName(std::string_view, std::string_view table) const {
  return SqliteTableName(table);
}

std::string TSqliteDBHelper::GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                                          const TStringList& fieldNames, const TStringList& paramExprs) const {
  TUpsertLists l = BuildUpsertLists(keyField, fieldNames, paramExprs);
  // SQLite deletes the colliding row before inserting, so columns not listed take their defaults
  // instead of keeping old values.
  return "INSERT OR REPLACE INTO " + GetFullTableName(schema, table) + " (" + l.Columns + ")\r\nVALUES (" + l.Values +
         ")";
}

std::string TSqliteDBHelper::AddRowLimit(std::string_view sql, int rowCount) const {
  return std::string(sql) + " limit " + IntToStr(rowCount);
}
