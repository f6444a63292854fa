// The DBF dialect. Its SQL runs through SQLite, so names are quoted as
// SQLite quotes them.
#pragma once

#include "UDBHelper.h"

class TDBObjectFactory;

class TDBFDBHelper : public TDBHelper {
public:
  // As SQLite: square brackets, double quotes for a name holding "]".
  std::string QuoteName(std::string_view name) const override;
  // The trimmed, quoted table alone: the schema is ignored.
  std::string GetFullTableName(std::string_view schema, std::string_view table) const override;
  bool UseStringToDateFunction() const override { return false; }
  std::string GetBlobTypeNames() const override { return "General"; }
  std::string GetClobTypeNames() const override { return "Memo"; }
  std::string GetNClobTypeNames() const override { return "Memo"; }
  // False when the lower-cased text contains "where ".
  bool CanCountRecords(TUniConnection* connection, std::string_view sql) const override;
  // Rewrites the types for the table format of the destination connection
  // (its specific option "DBFFormat"); nothing without a destination side.
  void AdjustCreateTableTypes(TStringList& columnTypes) const override;

  // The rewrite for one table format: nothing for "dfVisualFoxPro", "dfAuto"
  // and the empty text (the platform's automatic choice); for any other,
  // varchar(255) -> char(254), varchar(n) -> char(n), any date-time ->
  // date, integer/double/float -> numeric.
  static void AdjustTypesForFormat(TStringList& columnTypes, std::string_view format);
};
