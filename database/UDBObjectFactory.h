// Everything that depends on the database kind is made here, from the kind's
// display name (its DB type name): the connection, the SQL dialect, the
// metadata dictionary and the SQL executor. An instance holds the objects of
// one database side.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "UDBDictionary.h"
#include "UDBKind.h"
#include "UDBLogon.h"
#include "UDBHelper.h"
#include "UTableCreator.h"
#include "UUniConnection.h"
#include "UUniSqlExecutor.h"

class TDBObjectFactory {
public:
  using THelperMaker = std::function<std::unique_ptr<TDBHelper>()>;

  // Stores the name, then makes the side's logon (which owns the connection,
  // the SSH tunnel, the logon dialog and the logon settings), the dictionary
  // and the SQL executor on the logon's connection.
  explicit TDBObjectFactory(std::string_view dbTypeName);
  // Frees the SQL executor, the dictionary and then the logon.
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  // A new connection, login prompt off, with the provider name of the kind
  // ("Azure SQL" connects as "SQL Server").
  static std::unique_ptr<TUniConnection> CreateConnection(const std::string& dbTypeName);
  // The dialect of a kind; null for an empty or unknown name and for a kind
  // whose dialect is not registered.
  static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& dbTypeName);
  // A dictionary bound to a connection whose provider name is "MySQL" or
  // "SQLite"; null for any other provider.
  static std::unique_ptr<TDBDictionary> CreateDictionary(TUniConnection* connection);
  static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TUniConnection* connection);
  // The table creator of a kind: MySQL has one; every other kind gets null.
  static std::unique_ptr<TTableCreator> CreateTableCreator(const std::string& dbTypeName);
  // The logon of a kind (every kind has one).
  static std::unique_ptr<TDBLogon> CreateLogon(const std::string& dbTypeName);

  // Registration point of the dialects.
  static void RegisterDBHelper(const std::string& dbTypeName, THelperMaker maker);

  TUniConnection* GetConnection() const { return &FLogon->Connection(); }
  virtual std::string GetDBTypeName() const { return FDBTypeName; }
  // The kind of GetDBTypeName; none for a name that is no kind's.
  std::optional<TDBKind> GetDBKind() const { return DBKindOf(GetDBTypeName()); }
  virtual TDBDictionary* GetDictionary() const { return FDictionary.get(); }
  virtual TDBLogon* GetLogon() const { return FLogon.get(); }
  virtual TUniSqlExecutor* GetSqlExecutor() const { return FSqlExecutor.get(); }

private:
  std::string FDBTypeName;
  std::unique_ptr<TDBDictionary> FDictionary;
  std::unique_ptr<TDBLogon> FLogon;
  std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
};
