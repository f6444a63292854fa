// The Oracle dialect.
#pragma once

#include "UDBHelper.h"

class TOracleDBHelper : public TDBHelper {
public:
  // Double quotes, every double quote inside doubled; a name that already is
  // one whole double-quoted identifier stays as it is.
  std::string QuoteName(std::string_view name) const override;
  // MERGE INTO ... USING dual ON (key condition) ... (four lines; without a
  // field besides the key, the WHEN MATCHED line is left out).
  std::string GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                           const TStringList& fieldNames, const TStringList& paramExprs) const override;
  std::string GetCurrentDateExpr() const override { return "sysdate"; }
  bool UseStringToDateFunction() const override { return true; }
  // "to_date" for date, time and date-time fields, "to_timestamp" for time
  // stamps, empty for any other type.
  std::string GetStringToDateFunction(TFieldType fieldType) const override;
  std::string GetServerTimeSql() const override { return "select sysdate from dual"; }
  // The text + " where" (or " and" when it already has a where) +
  // " ROWNUM <= n".
  std::string AddRowLimit(std::string_view sql, int rowCount) const override;
  // to_char(Q,'format') Q; the quoted column alone for an empty format or
  // "default". Quotes in the format are doubled.
  std::string GetDateSelectExpr(std::string_view columnName, std::string_view format) const override;
  // ltrim(to_char(Q,'format')) Q; the quoted column alone for an empty format.
  std::string GetNumberSelectExpr(std::string_view columnName, std::string_view format) const override;
  // False when the lower-cased text contains " pivot" or " unpivot".
  bool CanCountRecords(TUniConnection* connection, std::string_view sql) const override;
  bool GetDialectFlag2() const override { return true; }
  bool GetDialectFlag3() const override { return true; }
  bool GetDialectFlag4() const override { return true; }
};
