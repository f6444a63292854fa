// The source of a conversion from a database table (or view): which schema
// and table, kept in the session file by the schema and table models beside
// the column selection; the table's structure read from the database; and
// the database reader of the source side, which selects exactly the chosen
// columns.
//
// Make it with NewModel<TTableSourceOptions>(dbObject, convertFactory).
#pragma once

#include <memory>
#include <string>

#include "UDBHelper.h"
#include "UDBTableStruct.h"
#include "USourceOptions.h"
#include "USourceSchemaOptions.h"
#include "USourceTableOptions.h"

class TDBConvertObjectFactory;
class TDBObjectFactory;
class TUniDBReader;

class TTableSourceOptions : public TSourceOptions {
public:
  // Both objects belong to the source side and must outlive the options;
  // either may be null.
  TTableSourceOptions(TDBObjectFactory* dbObject, TDBConvertObjectFactory* convertFactory);
  ~TTableSourceOptions() override;

  TSourceSchemaOptions& SchemaOptions() { return FSchemaOptions; }
  TSourceTableOptions& TableOptions() { return FTableOptions; }
  TUniDBReader* DBReader() const { return FDBReader; }
  TDBTableStruct* DBTableStruct() const { return FDBTableStruct; }

  const std::string& GetSchema() const { return FSchemaOptions.Schema; }
  const std::string& GetTable() const { return FTableOptions.Table; }
  std::string GetSourceDBTypeName() const;
  // The source side's database object (null when the options have none).
  TDBObjectFactory* DBObject() const { return FDBObject; }
  // The table options' table, ItemName and DefaultTableName.
  void SetTable(const std::string& name);
  // "select " + the selected columns, quoted, + " from " + the qualified
  // table, both by the source kind's dialect ("*" while no column is
  // selected).
  virtual std::string GetSelectSql() const;

  // The base keys, "SourceSchema" and "ShowViews", then "SourceTable".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The same keys (older files: "Schema", "Table"; a section named
  // "Unload" may select its columns by "SelectedFields" or "UnloadFields").
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  // The base text and the structure's field types and database types.
  std::string Describe() const override;

  void CreateTableStruct() override;
  // The origin reader: a table source delivers exactly its select list.
  TDataReader* CreateDataReader() override;
  // The source side's reader with the configured rows per fetch.
  void CreateOriginReader() override;
  void ConfigureReader() override;
  // As ConfigureReader, with "select * from " + the qualified table.
  void ConfigureReaderForSample() override;
  // The structure read from the database, then the selected column names.
  void ApplyColumnsToStruct() override;
  TStringList GetSelectedColumnNames() const override;
  // "DB: " + the source logon's caption + ", Table: " + [schema "."] table.
  std::string GetSourceName() const override;
  std::string GetItemName() const override;
  void SetDataFile(const std::string& fileName) override { SetTable(fileName); }
  // A table source has no such properties: both raise "Abstract Error".
  void SetSourceProperty(const std::string& name, const std::string& value) override;
  std::string GetSourceProperty(const std::string& name) const override;

private:
  void ConfigureTable(std::string sql);

  TDBObjectFactory* FDBObject;
  TDBConvertObjectFactory* FConvertFactory;
  TUniDBReader* FDBReader = nullptr;
  TDBTableStruct* FDBTableStruct = nullptr;
  std::unique_ptr<TDBHelper> FHelper;
  TSourceSchemaOptions FSchemaOptions;
  TSourceTableOptions FTableOptions;
};
