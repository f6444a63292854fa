/*
 * Supplies the MySQL parts of a CREATE TABLE statement: the table suffix, default clauses, name
 * case, and the lists of offered and large-object types. GetDefaultClause reads the current column
 * and decides whether its default is written as a function, a bare value or a quoted literal.
 */
#include "UMysqlTableCreator.h"

#include "UMysqlDBHelper.h"
#include "USysUtils.h"

namespace {

// A bare number or truth word, safe to write into the statement as it is.
bool IsPlainFlagValue(const std::string& v) {
  // Case is ignored, so "TRUE" and "0" pass. Anything else, such as "yes", fails and ends up as an
  // escaped literal in GetDefaultClause.
  if (SameText(v, "true") || SameText(v, "false")) return true;
  int64_t n = 0;
  return TryStrToInt64(v, n);
}

}  // namespace

std::string TMysqlTableCreator::GetTableSuffix() const {
  return " default charset utf8mb4 COLLATE utf8mb4_general_ci";
}

std::string TMysqlTableCreator::NormalizeNameCase(std::string_view name) const { return LowerCase(name); }

std::unique_ptr<TDBHelper> TMysqlTableCreator::CreateDBHelper() const { return std::make_unique<TMysqlDBHelper>(); }

std::string TMysqlTableCreator::GetDefaultClause() const {
  const TFieldInfo& f = CurrentField();
  if (f.FieldType == "timestamp") return " DEFAULT CURRENT_TIMESTAMP ";
  if (f.FieldType == "date" || f.FieldType == "datetime") return " DEFAULT NOW() ";
  // The value goes into the SQL unquoted here, so the IsPlainFlagValue test must stay: "true"
  // gives DEFAULT true, while other text falls through to the quoted form.
  if ((f.FieldType == "boolean" || f.FieldType == "bit") && IsPlainFlagValue(f.DefaultValue))
    return " DEFAULT " + f.DefaultValue + " ";
  return " DEFAULT '" + EscapeLiteral(f.DefaultValue) + "' ";
}

void TMysqlTableCreator::FillDataTypes() {
  DataTypes() = {"bigint",   "binary(50)", "bit",     "blob",          "bool",     "boolean",        "char(255)",
                 "date",     "datetime",   "decimal(18, 2)", "double", "enum",     "float",          "int",
                 "longblob", "longtext",   "mediumblob", "mediumint", "mediumtext", "numeric(18, 2)", "real",
                 "set",      "smallint",   "text",    "time",          "timestamp", "tinyblob",      "tinyint",
                 "tinytext", "varbinary(50)", "varchar(255)", "year"};
  SetDefaultColumnType("varchar(255)");
}

void TMysqlTableCreator::FillLobTypes() {
  LobTypes() = {"binary", "blob", "tinyblob", "mediumblob", "longblob",
                "text",   "tinytext", "mediumtext", "longtext", "varbinary"};
}
