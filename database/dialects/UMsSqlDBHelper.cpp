/*
 * Builds T-SQL texts from the quoting and list helpers of the base class; nothing here talks to a
 * server. The upsert joins a key condition, the column and value lists and its own assignment list
 * into one if/else statement, and row limits go through the static SelectTop.
 */
#include "UMsSqlDBHelper.h"

#include "USysUtils.h"

std::string TMsSqlDBHelper::QuoteName(std::string_view name) const {
  if (IsQuotedWith(name, '[', ']')) return std::string(name);
  return QuoteWith(name, '[', ']');
}

std::string TMsSqlDBHelper::GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                                         const TStringList& fieldNames, const TStringList& paramExprs) const {
  const std::string t = GetFullTableName(schema, table);
  const std::string key = KeyCondition(keyField, fieldNames, paramExprs);
  TUpsertLists l = BuildUpsertLists(keyField, fieldNames, paramExprs);
  std::string assignments;
  // The key field is assigned as well, so the update has something to set even when the key is the
  // only field.
  for (int i = 0; i < fieldNames.Count(); ++i) {
    if (i) assignments += ",";
    assignments += QuoteName(fieldNames[i]) + "=" + paramExprs[i];
  }
  return "if not exists (select 1 from " + t + " where " + key + ")\r\n\tinsert into " + t + " (" + l.Columns +
         ") values (" + l.Values + ")\r\nelse\r\n\tupdate " + t + " set " + assignments + " where " + key;
}

std::string TMsSqlDBHelper::GetParamExpr(std::string_view paramName, std::string_view columnDBType) const {
  // Field "id" of type "int" gives "convert(int,:id)", so the server sees the parameter in the
  // column's own type.
  return "convert(" + std::string(columnDBType) + ",:" + std::string(paramName) + ")";
}

std::string TMsSqlDBHelper::GetLobParamExpr(std::string_view paramName, std::string_view columnDBType) const {
  return GetParamExpr(paramName, columnDBType);
}

std::string TMsSqlDBHelper::AddRowLimit(std::string_view sql, int rowCount) const { return SelectTop(sql, rowCount); }

std::string TMsSqlDBHelper::SelectTop(std::string_view sql, int rowCount) {
  const size_t p = sql.find("select");
  if (p == std::string_view::npos) return std::string(sql);
  // The 6 skips the word "select": "select * from t" with 10 rows becomes "select top 10 * from
  // t".
  return "select top " + IntToStr(rowCount) + std::string(sql.substr(p + 6));
}
