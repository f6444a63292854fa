#include "UUniProvider.h"

#include "UMySQLUniProvider.h"
#include "USQLiteUniProvider.h"
#include "USysUtils.h"

std::unique_ptr<TUniDriverConnection> CreateUniDriver(const std::string& providerName) {
  if (providerName == "MySQL") return CreateMySQLUniProvider();
  if (providerName == "SQLite") return CreateSQLiteUniProvider();
  throw Exception("Provider " + providerName + " is not supported");
}
