/*
 * Translates database kinds to display names and back, both ways through one table.
 */
#include "UDBKind.h"

#include "UNamedValues.h"

namespace {
// Both lookups read these rows, so a kind added to the enumeration needs its row here too.
constexpr TNamedValue<TDBKind> kKinds[] = {
    {TDBKind::MySQL, "MySQL"},         {TDBKind::SQLite, "SQLite"},         {TDBKind::Access, "Access"},
    {TDBKind::SqlServer, "SQL Server"}, {TDBKind::AzureSql, "Azure SQL"},   {TDBKind::Oracle, "Oracle"},
    {TDBKind::DB2, "DB2"},             {TDBKind::PostgreSQL, "PostgreSQL"}, {TDBKind::Redshift, "Redshift"},
    {TDBKind::DBF, "DBF"},             {TDBKind::ODBC, "ODBC"},
};
}  // namespace

std::string DBKindName(TDBKind kind) { return NamedValueText(kKinds, kind); }

std::optional<TDBKind> DBKindOf(std::string_view name) { return NamedValueOf(kKinds, name); }
