// The SQLite dialect.
#pragma once

#include "UDBHelper.h"

class TSqliteDBHelper : public TDBHelper {
public:
  // Square brackets; a name holding "]" (which brackets cannot carry in
  // SQLite) goes in double quotes, every double quote inside doubled. A name
  // that already is one whole quoted identifier stays as it is.
  std::string QuoteName(std::string_view name) const override;
  // The trimmed, quoted table alone: the schema is ignored.
  std::string GetFullTableName(std::string_view schema, std::string_view table) const override;
  // INSERT OR REPLACE: the database replaces a row that collides with a
  // unique key (the key field is not used).
  std::string GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                           const TStringList& fieldNames, const TStringList& paramExprs) const override;
  bool UseStringToDateFunction() const override { return false; }
  std::string AddRowLimit(std::string_view sql, int rowCount) const override;

  // The quoting and table naming shared with the DBF dialect, whose SQL runs
  // through SQLite.
  static std::string QuoteSqliteName(std::string_view name);
  static std::string SqliteTableName(std::string_view table);
};
