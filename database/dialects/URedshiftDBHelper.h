// The Redshift dialect (the same texts as PostgreSQL's; a class of its own).
#pragma once

#include "UDBHelper.h"

class TRedshiftDBHelper : public TDBHelper {
public:
  // Double quotes, every double quote inside doubled; a name that already is
  // one whole double-quoted identifier stays as it is.
  std::string QuoteName(std::string_view name) const override;
  bool UseTransaction() const override { return false; }
  // WITH upsert AS (UPDATE ... RETURNING *) INSERT ... WHERE NOT EXISTS
  // (two lines; without a field besides the key, the key is assigned to
  // itself).
  std::string GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                           const TStringList& fieldNames, const TStringList& paramExprs) const override;
  bool UseStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType) const override { return "to_timestamp"; }
  std::string GetServerTimeSql() const override { return "select now()"; }
  std::string AddRowLimit(std::string_view sql, int rowCount) const override;
  std::string GetBlobTypeNames() const override { return "BYTEA"; }
  std::string GetClobTypeNames() const override { return "TEXT"; }
  std::string GetNClobTypeNames() const override { return "TEXT"; }
};
