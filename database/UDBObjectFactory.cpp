#include "UDBObjectFactory.h"

#include <map>

#include "UMysqlDBDictionary.h"
#include "UMysqlDBHelper.h"
#include "UMysqlTableCreator.h"

namespace {

std::map<std::string, TDBObjectFactory::THelperMaker>& HelperMakers() {
  static std::map<std::string, TDBObjectFactory::THelperMaker> makers = {
    {"MySQL", [] { return std::unique_ptr<TDBHelper>(new TMysqlDBHelper()); }},
  };
  return makers;
}

}  // namespace

TDBObjectFactory::TDBObjectFactory(std::string_view dbTypeName) : FDBTypeName(dbTypeName) {
  FLogon = CreateLogon(FDBTypeName);
  FDictionary = CreateDictionary(GetConnection());
  FSqlExecutor = CreateSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
  FSqlExecutor.reset();
  FDictionary.reset();
  FLogon.reset();
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& dbTypeName) {
  auto c = std::make_unique<TUniConnection>();
  c->SetLoginPrompt(false);
  c->SetProviderName(dbTypeName == "Azure SQL" ? "SQL Server" : dbTypeName);
  return c;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& dbTypeName) {
  auto& makers = HelperMakers();
  // Azure SQL speaks the SQL Server dialect.
  auto it = makers.find(dbTypeName == "Azure SQL" ? std::string("SQL Server") : dbTypeName);
  if (it == makers.end() || !it->second) return nullptr;
  return it->second();
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TUniConnection* connection) {
  if (!connection || connection->ProviderName() != "MySQL") return nullptr;
  auto d = std::make_unique<TMysqlDBDictionary>();
  d->SetConnection(connection);
  return d;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TUniConnection* connection) {
  auto e = std::make_unique<TUniSqlExecutor>();
  e->SetConnection(connection);
  return e;
}

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator(const std::string& dbTypeName) {
  if (dbTypeName == "MySQL") return NewTableCreator<TMysqlTableCreator>();
  return nullptr;
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const std::string& dbTypeName) {
  return std::make_unique<TDBLogon>(dbTypeName);
}

void TDBObjectFactory::RegisterDBHelper(const std::string& dbTypeName, THelperMaker maker) {
  HelperMakers()[dbTypeName] = std::move(maker);
}
