// Maps the name of a data-access field type ("ftString", as text sources
// and queries report a column) to a native column type of one of eight
// database kinds: "Access", "SQL Server", "Oracle", "MySQL", "DB2",
// "PostgreSQL", "SQLite" and "DBF". Any other kind name selects nothing.
//
// For MySQL a floating-point column is DOUBLE (FLOAT would keep only about
// seven digits: 1234567.89 would become 1234570) and a time stamp with
// fractional seconds is DATETIME(6) (TIMESTAMP would drop the fraction and
// hold only 1970-2038).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "UStringList.h"

class TVanticFieldTypeMap {
public:
  TVanticFieldTypeMap();

  // Keeps the name and selects that kind's table; a name outside the eight
  // kinds keeps the table selected before.
  void SetDBType(const std::string& dbTypeName);
  const std::string& GetDBTypeName() const { return FDBTypeName; }
  // The native type of a field-type name: empty with no kind selected; the
  // import setting DefaultFieldType for a string when it is set; the kind's
  // "unknown" type for a name its table does not hold.
  std::string GetDBType(std::string_view fieldTypeName) const;

private:
  std::array<TStringList, 8> FTables;
  const TStringList* FCurrent = nullptr;
  std::string FDBTypeName;
};

// Position of a kind among the eight ("Access" 0 ... "DBF" 7), or -1.
int TypeMapKindIndex(std::string_view dbTypeName);
