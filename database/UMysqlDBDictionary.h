// MySQL catalogue answers from INFORMATION_SCHEMA. Schema and table names go
// to the server as bound parameters; columns come in column order, index
// columns in their order within the index.
#pragma once

#include "UUniDBDictionary.h"

class TMysqlDBDictionary : public TUniDBDictionary {
public:
  std::unique_ptr<TStringList> GetSchemas() override;
  // The connection's database.
  std::string GetDefaultSchema() const override;
  std::unique_ptr<TStringList> GetTables(const std::string& schema) override {
    return GetTableNames(schema, "BASE TABLE");
  }
  // column=full column type (lower-cased, such as "int(11) unsigned").
  std::unique_ptr<TStringList> GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
};
