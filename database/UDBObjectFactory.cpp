/*
 * Turns a database type name into the objects that work with that kind. Dialects come from a table
 * shared by the whole program, which RegisterDBHelper can extend; dictionaries and table creators
 * are chosen by fixed tests on the kind. An instance makes its logon first and binds the
 * dictionary and the executor to the connection inside it. Those two thus depend on the logon for
 * as long as they live.
 */
#include "UDBObjectFactory.h"

#include <map>

#include "UAccessDBHelper.h"
#include "UDB2DBHelper.h"
#include "UDBFDBHelper.h"
#include "UDBKind.h"
#include "UMsSqlDBHelper.h"
#include "UMysqlDBDictionary.h"
#include "UMysqlDBHelper.h"
#include "UMysqlTableCreator.h"
#include "UODBCDBHelper.h"
#include "UOracleDBHelper.h"
#include "UPostgresDBHelper.h"
#include "URedshiftDBHelper.h"
#include "USqliteDBDictionary.h"
#include "USqliteDBHelper.h"

namespace {

// The table is built on first use, so a registration made during static initialisation already
// finds it filled. Names must match exactly, including letter case.
std::map<std::string, TDBObjectFactory::THelperMaker>& HelperMakers() {
  static std::map<std::string, TDBObjectFactory::THelperMaker> makers = {
    {"MySQL", [] { return std::unique_ptr<TDBHelper>(new TMysqlDBHelper()); }},
    {"Access", [] { return std::unique_ptr<TDBHelper>(new TAccessDBHelper()); }},
    {"DB2", [] { return std::unique_ptr<TDBHelper>(new TDB2DBHelper()); }},
    {"DBF", [] { return std::unique_ptr<TDBHelper>(new TDBFDBHelper()); }},
    {"SQL Server", [] { return std::unique_ptr<TDBHelper>(new TMsSqlDBHelper()); }},
    {"ODBC", [] { return std::unique_ptr<TDBHelper>(new TODBCDBHelper()); }},
    {"Oracle", [] { return std::unique_ptr<TDBHelper>(new TOracleDBHelper()); }},
    {"PostgreSQL", [] { return std::unique_ptr<TDBHelper>(new TPostgresDBHelper()); }},
    {"SQLite", [] { return std::unique_ptr<TDBHelper>(new TSqliteDBHelper()); }},
    {"Redshift", [] { return std::unique_ptr<TDBHelper>(new TRedshiftDBHelper()); }},
  };
  return makers;
}

}  // namespace

TDBObjectFactory::TDBObjectFactory(std::string_view dbTypeName) : FDBTypeName(dbTypeName) {
  // Must come first, since GetConnection reads the connection out of FLogon.
  FLogon = CreateLogon(FDBTypeName);
  FDictionary = CreateDictionary(GetConnection());
  FSqlExecutor = CreateSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
  // The order is written out because FDictionary is declared before FLogon: by default members go
  // in reverse order, and the dictionary would outlive the connection it is bound to.
  FSqlExecutor.reset();
  FDictionary.reset();
  FLogon.reset();
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& dbTypeName) {
  auto c = std::make_unique<TUniConnection>();
  c->SetLoginPrompt(false);
  // A name of no known kind fails the comparison and is passed on unchanged as the provider name.
  c->SetProviderName(DBKindOf(dbTypeName) == TDBKind::AzureSql ? DBKindName(TDBKind::SqlServer) : dbTypeName);
  return c;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& dbTypeName) {
  auto& makers = HelperMakers();
  // Azure SQL speaks the SQL Server dialect.
  auto it = makers.find(DBKindOf(dbTypeName) == TDBKind::AzureSql ? DBKindName(TDBKind::SqlServer) : dbTypeName);
  // An empty maker counts as not registered, so registering one switches a dialect off.
  if (it == makers.end() || !it->second) return nullptr;
  return it->second();
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TUniConnection* connection) {
  if (!connection) return nullptr;
  std::unique_ptr<TDBDictionary> d;
  // The choice follows the connection's provider, not a type name, so the caller's connection
  // needs its provider name set beforehand.
  if (connection->ProviderKind() == TDBKind::MySQL)
    d = std::make_unique<TMysqlDBDictionary>();
  else if (connection->ProviderKind() == TDBKind::SQLite)
    d = std::make_unique<TSqliteDBDictionary>();
  else
    return nullptr;
  d->SetConnection(connection);
  return d;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TUniConnection* connection) {
  // No test of the kind here: every connection gets the same executor class.
  auto e = std::make_unique<TUniSqlExecutor>();
  e->SetConnection(connection);
  return e;
}

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator(const std::string& dbTypeName) {
  if (DBKindOf(dbTypeName) == TDBKind::MySQL) return NewTableCreator<TMysqlTableCreator>();
  return nullptr;
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const std::string& dbTypeName) {
  return std::make_unique<TDBLogon>(dbTypeName);
}

void TDBObjectFactory::RegisterDBHelper(const std::string& dbTypeName, THelperMaker maker) {
  // Replaces a maker already held under this name; helpers made earlier are unaffected. A maker
  // registered as "Azure SQL" is not reached, because CreateDBHelper looks that kind up under "SQL
  // Server".
  HelperMakers()[dbTypeName] = std::move(maker);
}
