/*
 * Builds an upsert as one statement whose two halves are linked by a common table expression, and
 * limits rows with a trailing limit clause.
 */
#include "URedshiftDBHelper.h"

#include "USysUtils.h"

std::string TRedshiftDBHelper::QuoteName(std::string_view name) const {
  if (IsQuotedWith(name, '"', '"')) return std::string(name);
  return QuoteWith(name, '"', '"');
}

std::string TRedshiftDBHelper::GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                                        const TStringList& fieldNames, const TStringList& paramExprs) const {
  const std::string t = GetFullTableName(schema, table);
  const std::string key = KeyCondition(keyField, fieldNames, paramExprs);
  TUpsertLists l = BuildUpsertLists(keyField, fieldNames, paramExprs);
  // SET cannot be empty, and a matched row must still pass through the UPDATE for RETURNING to
  // report it.
  if (l.Assignments.empty()) l.Assignments = key;
  // A row updated shows up in upsert and blocks the INSERT; with no match upsert is empty and the
  // values are inserted.
  return "WITH upsert AS (UPDATE " + t + " SET " + l.Assignments + " WHERE " + key + " RETURNING *)\r\nINSERT INTO " +
         t + " (" + l.Columns + ") SELECT " + l.Values + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}

std::string TRedshiftDBHelper::AddRowLimit(std::string_view sql, int rowCount) const {
  return std::string(sql) + " limit " + IntToStr(rowCount);
}
