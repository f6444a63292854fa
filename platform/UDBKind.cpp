#include "UDBKind.h"

namespace {
struct TNamedKind {
  TDBKind Kind;
  const char* Name;
};

constexpr TNamedKind kKinds[] = {
    {TDBKind::MySQL, "MySQL"},         {TDBKind::SQLite, "SQLite"},         {TDBKind::Access, "Access"},
    {TDBKind::SqlServer, "SQL Server"}, {TDBKind::AzureSql, "Azure SQL"},   {TDBKind::Oracle, "Oracle"},
    {TDBKind::DB2, "DB2"},             {TDBKind::PostgreSQL, "PostgreSQL"}, {TDBKind::Redshift, "Redshift"},
    {TDBKind::DBF, "DBF"},             {TDBKind::ODBC, "ODBC"},
};
}  // namespace

std::string DBKindName(TDBKind kind) {
  for (const TNamedKind& k : kKinds)
    if (k.Kind == kind) return k.Name;
  return {};
}

std::optional<TDBKind> DBKindOf(std::string_view name) {
  for (const TNamedKind& k : kKinds)
    if (name == k.Name) return k.Kind;
  return std::nullopt;
}
