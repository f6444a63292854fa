// The database kinds, as the program tells them apart. A kind's display name
// ("MySQL", "SQL Server", ...) is its text in the logon settings, the
// connection's provider name, the table structure's DB type and the
// registries keyed by name; code that acts on a kind reads the name once
// with DBKindOf.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TDBKind {
  MySQL,       // "MySQL" (also MariaDB servers)
  SQLite,      // "SQLite"
  Access,      // "Access"
  SqlServer,   // "SQL Server"
  AzureSql,    // "Azure SQL" (connects and speaks as "SQL Server")
  Oracle,      // "Oracle"
  DB2,         // "DB2"
  PostgreSQL,  // "PostgreSQL"
  Redshift,    // "Redshift"
  DBF,         // "DBF"
  ODBC,        // "ODBC"
};

// The display name of a kind.
std::string DBKindName(TDBKind kind);
// The kind of a display name (exact letter case); none for any other text,
// the empty one included.
std::optional<TDBKind> DBKindOf(std::string_view name);
