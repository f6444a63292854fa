// Database kinds and their display names, and the kind a connection reads
// from its provider name.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "TestSupport.h"
#include "UDBKind.h"
#include "UUniConnection.h"

TEST(DBKinds, EachKindAndItsNameGoBothWays) {
  const std::pair<TDBKind, const char*> cases[] = {
      {TDBKind::MySQL, "MySQL"},       {TDBKind::SQLite, "SQLite"},         {TDBKind::Access, "Access"},
      {TDBKind::SqlServer, "SQL Server"}, {TDBKind::AzureSql, "Azure SQL"}, {TDBKind::Oracle, "Oracle"},
      {TDBKind::DB2, "DB2"},           {TDBKind::PostgreSQL, "PostgreSQL"}, {TDBKind::Redshift, "Redshift"},
      {TDBKind::DBF, "DBF"},           {TDBKind::ODBC, "ODBC"},
  };
  for (const auto& [kind, name] : cases) {
    EXPECT_EQ(DBKindName(kind), name);
    EXPECT_EQ(DBKindOf(name), kind) << name;
  }
}

TEST(DBKinds, OnlyTheExactDisplayNameIsAKind) {
  // The kind codes and short codes of the settings files, other letter
  // cases, blanks around the name, and server names are no kind.
  for (const char* text : {"", "Mysql", "mysql", "MYSQL", "MsSql", "Postgres", "Sqlite", "Dbf", "My", "Ora",
                           " MySQL", "MySQL ", "MariaDB", "SQLServer", "sql server"})
    EXPECT_EQ(DBKindOf(text), std::nullopt) << '"' << text << '"';
}

TEST(DBKinds, AConnectionKnowsTheKindOfItsProviderName) {
  TUniConnection c;
  EXPECT_EQ(c.ProviderKind(), std::nullopt);
  c.SetProviderName("SQLite");
  EXPECT_EQ(c.ProviderKind(), TDBKind::SQLite);
  c.SetProviderName("MySQL");
  EXPECT_EQ(c.ProviderKind(), TDBKind::MySQL);
  // A name that is no kind's is kept as it is and refused on connecting.
  c.SetProviderName("mysql");
  EXPECT_EQ(c.ProviderName(), "mysql");
  EXPECT_EQ(c.ProviderKind(), std::nullopt);
  EXPECT_EQ(ErrorOf([&] { c.Connect(); }), "Provider mysql is not supported");
  EXPECT_EQ(ErrorOf([&] { TUniConnection twin; c.OpenTwin(twin); }), "A second session is not available for mysql");
  c.SetProviderName("");
  EXPECT_EQ(c.ProviderKind(), std::nullopt);
}
