// The DB2 dialect.
#pragma once

#include "UDBHelper.h"

class TDB2DBHelper : public TDBHelper {
public:
  // Double quotes, every double quote inside doubled; a name that already is
  // one whole double-quoted identifier stays as it is.
  std::string QuoteName(std::string_view name) const override;
  // MERGE ... USING (VALUES ...) AS merge ... (ten lines).
  std::string GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                           const TStringList& fieldNames, const TStringList& paramExprs) const override;
  bool UseStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType) const override { return "TIMESTAMP_FORMAT"; }
  std::string GetServerTimeSql() const override { return "select current time from (values 1) as test"; }
  // The text + " fetch first n rows only".
  std::string AddRowLimit(std::string_view sql, int rowCount) const override;
  // Asks the server for its version on every call (a TDB2RecordCounter):
  // false for a version beginning with "6". A failing query raises.
  bool CanCountRecords(TUniConnection* connection, std::string_view sql) const override;
};
