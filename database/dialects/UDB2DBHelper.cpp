/*
 * Builds DB2's quoting, upsert and row-limit texts, and asks the server whether a query can be
 * counted.
 */
#include "UDB2DBHelper.h"

#include "UDB2RecordCounter.h"
#include "USysUtils.h"

std::string TDB2DBHelper::QuoteName(std::string_view name) const {
  if (IsQuotedWith(name, '"', '"')) return std::string(name);
  return QuoteWith(name, '"', '"');
}

// The column and value lists come from BuildUpsertLists; the loop adds the two lists that need the
// aliases tab and merge. The key column is matched in ON and also appears among the assignments.
std::string TDB2DBHelper::GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                                       const TStringList& fieldNames, const TStringList& paramExprs) const {
  const TUpsertLists l = BuildUpsertLists(keyField, fieldNames, paramExprs);
  const std::string qk = QuoteName(keyField);
  std::string assignments, merge;
  for (int i = 0; i < fieldNames.Count(); ++i) {
    const std::string q = QuoteName(fieldNames[i]);
    if (i) {
      assignments += ",";
      merge += ",";
    }
    // For fields A and B the update list is tab."A"=merge."A",tab."B"=merge."B" and the insert
    // list is merge."A",merge."B".
    assignments += "tab." + q + "=merge." + q;
    merge += "merge." + q;
  }
  return "MERGE INTO " + GetFullTableName(schema, table) + " AS tab\r\nUSING (VALUES\r\n\t(" + l.Values +
         ")\r\n) AS merge (" + l.Columns + ")\r\nON tab." + qk + " = merge." + qk +
         "\r\nWHEN MATCHED THEN\r\n\tUPDATE SET " + assignments + "\r\nWHEN NOT MATCHED THEN\r\n\tINSERT (" +
         l.Columns + ")\r\n\tVALUES (" + merge + ")";
}

std::string TDB2DBHelper::AddRowLimit(std::string_view sql, int rowCount) const {
  return std::string(sql) + " fetch first " + IntToStr(rowCount) + " rows only";
}

// The answer depends on the server alone; the query text is ignored.
bool TDB2DBHelper::CanCountRecords(TUniConnection* connection, std::string_view) const {
  TDB2RecordCounter counter;
  counter.SetConnection(connection);
  return counter.CanCountRecords();
}
