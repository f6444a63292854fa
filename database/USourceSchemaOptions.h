// The schema of a database-table source, kept in the session file as
// "SourceSchema" (older files: "Schema") with "ShowViews", and the tables
// (and, with ShowViews, the views) of that schema.
#pragma once

#include <string>

#include "UDataConvertModel.h"
#include "UStringList.h"

class TDBObjectFactory;

class TSourceSchemaOptions : public TDataConvertModel {
public:
  // The source side (not owned, may be null). The schema starts as the
  // dictionary's default schema; the tables are read when the connection
  // is open.
  explicit TSourceSchemaOptions(TDBObjectFactory* dbObject);

  std::string Schema;
  bool ShowViews = false;
  TStringList Tables;

  TDBObjectFactory* DBObject() const { return FDBObject; }

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The keys, then RefreshTables.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Equal schema and equal ShowViews.
  bool Equals(const TDataConvertModel& other) const override;

  // Tables := the dictionary's tables of the schema, then its views when
  // ShowViews is set; empty without a dictionary. Errors of the dictionary
  // reach the caller.
  void RefreshTables();

private:
  TDBObjectFactory* FDBObject;
};
