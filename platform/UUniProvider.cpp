#include "UUniProvider.h"

#include "UDBKind.h"
#include "UMySQLUniProvider.h"
#include "USQLiteUniProvider.h"
#include "USysUtils.h"

std::unique_ptr<TUniDriverConnection> CreateUniDriver(const std::string& providerName) {
  const std::optional<TDBKind> kind = DBKindOf(providerName);
  if (kind == TDBKind::MySQL) return CreateMySQLUniProvider();
  if (kind == TDBKind::SQLite) return CreateSQLiteUniProvider();
  throw Exception("Provider " + providerName + " is not supported");
}
