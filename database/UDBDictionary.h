// Catalogue questions about one connected database: schemas, tables, views,
// columns with types, defaults and nullability, indexes, unique keys, and the
// statements to select everything from a table or drop it. This class holds
// the contract, what needs only the dialect, and a generic reading of
// columns and indexes through the layer's catalogue rows (TUniMetaData).
// Every returned list or table definition belongs to the caller.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "UDBHelper.h"
#include "UStringList.h"
#include "UTableInfo.h"

class TUniConnection;

class TDBDictionary {
public:
  virtual ~TDBDictionary();

  // Keeps the connection and makes the dialect of its provider name.
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return FConnection; }
  std::string GetProviderName() const;
  // False for "access", "sqlite" and "dbf" (lower-cased provider name).
  bool HasSchemas() const;
  std::string GetDatabaseName() const;
  std::string GetFullTableName(std::string_view schema, std::string_view table) const;
  // "select * from " + the qualified table name.
  std::string GetSelectAllSql(std::string_view schema, std::string_view table) const;
  bool CanCountRecords(std::string_view sql) const;

  // Column names, types, not-null flags, auto-increment flags and defaults.
  virtual void GetColumns(const std::string& schema, const std::string& table, TTableInfo& info);
  // Index columns (comma-joined, in index order) and kinds.
  virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void GetTableExtras(const std::string& schema, const std::string& table, TTableInfo& info) {}
  virtual std::string GetRestrictionName(const std::string& name) const { return name; }
  virtual std::string GetConnectionCaption() const = 0;
  virtual std::unique_ptr<TStringList> GetSchemas() = 0;
  virtual std::string GetDefaultSchema() const = 0;
  virtual std::unique_ptr<TStringList> GetTables(const std::string& schema) = 0;
  virtual std::unique_ptr<TStringList> GetViews(const std::string& schema) = 0;
  // column=type text pairs, in column order.
  virtual std::unique_ptr<TStringList> GetDBFieldTypes(const std::string& schema, const std::string& table);
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
  // The columns of the unique indexes that have exactly one column.
  virtual std::unique_ptr<TStringList> GetUniqueKeyColumns(const std::string& schema, const std::string& table);
  // "drop table " + the qualified table name.
  virtual std::string GetDropTableSql(const std::string& schema, const std::string& table) const;

protected:
  // The dialect; raises when the provider has none.
  const TDBHelper& Helper() const;
  TUniConnection& CheckConnection() const;

private:
  TUniConnection* FConnection = nullptr;
  std::unique_ptr<TDBHelper> FHelper;
};
