// The destination of a conversion into a database table: which table, how
// it is loaded (append, replace, update, upsert) and the per-column settings
// of the field map, kept in the session file; the table's structure read
// from the database; and the run's writer, the database writer of the
// destination connection or the SQL-file writer.
//
// Session keys: those of TDestSchemaOptions and TDestTableOptions, then
// "DestFields" (older files: "Fields"): one item per selected field joined
// by "|", an item being name#native type#date format#null marker.
//
// Make it with NewModel<TTableDestOptions>(dbObject, convertFactory).
#pragma once

#include <memory>
#include <string>

#include "UDBTableStruct.h"
#include "UDestOptions.h"
#include "UDestSchemaOptions.h"
#include "UDestTableOptions.h"

class TDBConvertObjectFactory;
class TDBObjectFactory;
class TSqlWriter;

class TTableDestOptions : public TDestOptions {
public:
  // Both objects belong to the destination side and must outlive the
  // options; either may be null (no database: no structure can be read, no
  // database writer exists).
  TTableDestOptions(TDBObjectFactory* dbObject, TDBConvertObjectFactory* convertFactory);
  ~TTableDestOptions() override;

  TDestSchemaOptions& SchemaOptions() { return FSchemaOptions; }
  const TDestSchemaOptions& SchemaOptions() const { return FSchemaOptions; }
  TDestTableOptions& TableOptions() { return FTableOptions; }
  const TDestTableOptions& TableOptions() const { return FTableOptions; }
  TDBTableStruct& TableStruct() { return FTableStruct; }
  const TStringList& FieldDBTypes() const { return FTableStruct.FieldDBTypes; }
  // Null when the destination has no database writer.
  TDataWriter* DBWriter() const { return FDBWriter.get(); }
  TSqlWriter* SqlWriter() const { return FSqlWriter.get(); }

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Replaces the selected fields by those of "DestFields"; raises
  // "TTableDestOptions.LoadFromFile, Parse Fields Error." for an item of
  // fewer than three parts.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  // Rebuilds TableStruct from the database (nothing is read while the table
  // name is blank), then applies the selected fields.
  void Refresh() override;
  std::string Describe() const override;

  // The table's columns (after Refresh).
  TStringList GetDestFieldNames() override;
  void CreateSubObjects() override;
  void FreeSubObjects() override;
  // The SQL-file writer for "SQL File" (refused without a file name), the
  // database writer otherwise. The run starts with it: a database writer is
  // handed the write settings of the program's settings, read now.
  void CreateDataWriter() override;
  // False only for the load type "Struct Only".
  bool NeedConvertData() override;
  // The SQL file's path, or "DB: " + connection caption + ", Table: " +
  // [schema + "."] + table.
  std::string GetDestDescription() override;
  // The trimmed table name.
  std::string GetDestItemName() override;
  // Every column of the table with the date format "auto detect"; the
  // matcher keeps it for date and time columns only.
  void AddAutoDetectDateFormats() override;

  const std::string& GetSchema() const { return FSchemaOptions.DestSchema; }
  const std::string& GetTable() const { return FTableOptions.DestTable; }
  const std::string& GetLoadType() const { return FTableOptions.LoadType; }
  const std::string& GetUpdateKey() const { return FTableOptions.UpdateKey; }
  const std::string& GetSaveTo() const { return FTableOptions.SaveTo; }
  const std::string& GetSaveToSqlFile() const { return FTableOptions.SaveToSqlFile; }
  const std::string& GetSqlFileEncoding() const { return FTableOptions.SqlToSqlEncoding; }
  // SaveTo is exactly "SQL File".
  bool IsSaveToSqlFile() const { return FTableOptions.SaveTo == "SQL File"; }

  // The "DestFields" text of the selected fields.
  std::string GetDestFieldsText() const;
  // Replaces the selected fields by those of a "DestFields" text.
  void SetDestFieldsText(const std::string& text);

private:
  TDBObjectFactory* FDBObject;
  TDBConvertObjectFactory* FConvertFactory;
  TDestSchemaOptions FSchemaOptions;
  TDestTableOptions FTableOptions;
  TDBTableStruct FTableStruct;
  std::unique_ptr<TDataWriter> FDBWriter;
  std::unique_ptr<TSqlWriter> FSqlWriter;
};
