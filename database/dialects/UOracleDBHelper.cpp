/*
 * Builds Oracle texts: a MERGE for upserts, ROWNUM limits, and to_char expressions for formatted
 * dates and numbers. QuoteName underlies the column expressions, and each method only returns text
 * for the caller to run.
 */
#include "UOracleDBHelper.h"

#include "USysUtils.h"

std::string TOracleDBHelper::QuoteName(std::string_view name) const {
  if (IsQuotedWith(name, '"', '"')) return std::string(name);
  return QuoteWith(name, '"', '"');
}

std::string TOracleDBHelper::GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                                          const TStringList& fieldNames, const TStringList& paramExprs) const {
  const std::string key = KeyCondition(keyField, fieldNames, paramExprs);
  const TUpsertLists l = BuildUpsertLists(keyField, fieldNames, paramExprs);
  // The one row of dual drives the MERGE, so exactly one of the two branches applies to the given
  // key.
  std::string sql = "MERGE INTO " + GetFullTableName(schema, table) + " USING dual ON (" + key + ")\r\n";
  // Oracle refuses to update the columns of the ON clause: with nothing but
  // the key, a matched row is left as it is.
  if (!l.Assignments.empty()) sql += "WHEN MATCHED THEN UPDATE SET " + l.Assignments + "\r\n";
  return sql + "WHEN NOT MATCHED THEN INSERT (" + l.Columns + ")\r\nVALUES (" + l.Values + ")";
}

std::string TOracleDBHelper::GetStringToDateFunction(TFieldType fieldType) const {
  switch (fieldType) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return "to_date";
    // Oracle's to_date carries no fractions of a second, so time stamps need their own function.
    case TFieldType::ftTimeStamp: return "to_timestamp";
    default: return {};
  }
}

std::string TOracleDBHelper::AddRowLimit(std::string_view sql, int rowCount) const {
  const bool hasWhere = LowerCase(sql).find("where") != std::string::npos;
  // "select * from t" with 5 becomes "select * from t where ROWNUM <= 5"; a text that has a where
  // gets " and ROWNUM <= 5" instead.
  return std::string(sql) + (hasWhere ? " and" : " where") + " ROWNUM <= " + IntToStr(rowCount);
}

std::string TOracleDBHelper::GetDateSelectExpr(std::string_view columnName, std::string_view format) const {
  const std::string q = QuoteName(columnName);
  if (format.empty() || LowerCase(format) == "default") return q;
  // The trailing quoted name is an alias: the result column keeps its name instead of being called
  // after the expression.
  return "to_char(" + q + ",'" + EscapeString(format) + "') " + q;
}

std::string TOracleDBHelper::GetNumberSelectExpr(std::string_view columnName, std::string_view format) const {
  const std::string q = QuoteName(columnName);
  if (format.empty()) return q;
  // to_char puts a blank in front of a non-negative number to hold the sign's place; ltrim removes
  // it.
  return "ltrim(to_char(" + q + ",'" + EscapeString(format) + "')) " + q;
}

bool TOracleDBHelper::CanCountRecords(TUniConnection*, std::string_view sql) const {
  const std::string s = LowerCase(sql);
  // Both searches are needed, since " pivot" with its leading blank does not occur in " unpivot".
  return s.find(" pivot") == std::string::npos && s.find(" unpivot") == std::string::npos;
}
