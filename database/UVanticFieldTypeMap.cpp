/*
 * Translates field-type names into native column types by table lookup. The constructor spreads
 * the constant rows into one name=type list per database kind, SetDBType points FCurrent at one of
 * these lists, and GetDBType searches it. SetDBType must therefore have accepted a kind before
 * GetDBType can return a type.
 */
#include "UVanticFieldTypeMap.h"

#include "UDBImportSettings.h"
#include "UDBKind.h"
#include "USysUtils.h"

namespace {

// The position in this array is the index into TRow::Types and FTables, so all three must keep the
// same order.
const TDBKind kKinds[8] = {TDBKind::Access, TDBKind::SqlServer,  TDBKind::Oracle, TDBKind::MySQL,
                           TDBKind::DB2,    TDBKind::PostgreSQL, TDBKind::SQLite, TDBKind::DBF};

// One row per field-type name, one column per kind (nullptr: no entry).
struct TRow {
  const char* Name;
  const char* Types[8];
};

// Each row lists its types in the order of kKinds. Names are lower case without "ft", the form
// GetDBType searches for.
const TRow kRows[] = {
    {"integer", {"integer", "int", "number", "bigint", "integer", "integer", "integer", "integer"}},
    {"largeint", {"number", "bigint", "number", "bigint", "bigint", "bigint", "bigint", "numeric"}},
    {"bytes", {"longbinary", "binary", "blob", "binary", "graphic(127)", "bit(127)", "string", "varchar(254)"}},
    {"boolean", {"yesno", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean", "logical"}},
    {"string",
     {"text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)", "varchar(255)",
      "varchar(254)"}},
    {"datetime", {"datetime", "datetime", "date", "datetime", "date", "timestamp", "datetime", "datetime"}},
    {"date", {"date", "datetime", "date", "date", "date", "date", "date", "date"}},
    {"time", {"time", "datetime", "date", "time", "time", "time", "time", "datetime"}},
    {"timestamp", {"timestamp", "datetime", "timestamp", "datetime(6)", "timestamp", "timestamp", "timestamp", "datetime"}},
    {"float", {"number", "float", "number", "double", "double", "numeric", "double", "numeric(15,4)"}},
    {"blob", {"longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"}},
    {"widestring",
     {"text(255)", "nvarchar(255)", "nvarchar2(255)", "varchar(255)", "vargraphic(255)", "varchar(255)",
      "vargraphic(255)", "varchar(254)"}},
    {"memo", {"memo", "varchar(MAX)", "clob", "longtext", "blob", "text", "text", "memo"}},
    {"unknown",
     {"text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)", "varchar(255)",
      "varchar(254)"}},
    {"guid", {nullptr, "uniqueidentifier", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
};

}  // namespace

// An unrecognised name yields an empty optional, which equals no kind, so the result is -1.
int TypeMapKindIndex(std::string_view dbTypeName) {
  const std::optional<TDBKind> kind = DBKindOf(dbTypeName);
  for (int i = 0; i < 8; ++i)
    if (kind == kKinds[i]) return i;
  return -1;
}

TVanticFieldTypeMap::TVanticFieldTypeMap() {
  for (const TRow& row : kRows)
    for (int k = 0; k < 8; ++k)
      if (row.Types[k]) FTables[k].Add(std::string(row.Name) + "=" + row.Types[k]);
}

void TVanticFieldTypeMap::SetDBType(const std::string& dbTypeName) {
  FDBTypeName = dbTypeName;
  const int k = TypeMapKindIndex(dbTypeName);
  if (k >= 0) FCurrent = &FTables[k];
}

std::string TVanticFieldTypeMap::GetDBType(std::string_view fieldTypeName) const {
  if (!FCurrent) return {};
  // "ftLargeint" becomes "largeint", which for Oracle gives "number".
  const std::string name = StringReplace(LowerCase(fieldTypeName), "ft", "", true);
  if (name == "string" && !TDBImportSettings::DefaultFieldType().empty()) return TDBImportSettings::DefaultFieldType();
  std::string type = FCurrent->Values(name);
  // "ftGuid" with Oracle selected finds no "guid" entry and ends as "varchar2(255)"; SQL Server
  // has one and gives "uniqueidentifier".
  if (type.empty()) type = FCurrent->Values("unknown");
  return type;
}
