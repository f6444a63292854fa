// The table of a table destination and how it is written: load type, update
// key, and whether the rows go to the table or into an SQL file.
//
// Session keys: "DestTable" (older files: "Table"), "LoadType" (0 Append,
// 1 Replace, 2 Update, 3 Upsert), "UpdateKey" (written for Update and Upsert
// only), "SaveTo" (older files: the boolean "SaveToSql"), "SaveToSqlFile",
// "SqlToSqlEncoding".
#pragma once

#include <string>

#include "UDataConvertModel.h"

class TDestTableOptions : public TDataConvertModel {
public:
  // A copy of the schema model's DestSchema for the interface; not saved and
  // not compared.
  std::string Schema;
  std::string DestTable;
  // "Append", "Replace", "Update" or "Upsert" (the texts of TLoadType).
  std::string LoadType;
  // The key column of "Update" and "Upsert".
  std::string UpdateKey;
  // "Database Table" or "SQL File".
  std::string SaveTo;
  // Path of the SQL file.
  std::string SaveToSqlFile;
  // "ANSI", "UTF-8", "UTF-8 + BOM" or "Unicode".
  std::string SqlToSqlEncoding;

  // An empty load type is saved as "Append" (and becomes "Append"), never
  // as the table-emptying "Replace"; a load type that is none of the four
  // removes the key, so that an older value cannot come back.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // A missing or empty "LoadType" gives "Append"; any value other than the
  // numbers 0 to 3 stops the load with an error naming the key and the
  // accepted values. "SaveToSql" counts only when "SaveTo" is missing.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Every text but Schema.
  bool Equals(const TDataConvertModel& other) const override;
};
