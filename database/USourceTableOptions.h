// The table (or view) of a database-table source, kept in the session file
// as "SourceTable" (older files: "Table"). Schema and ShowViews are copies
// of the schema model's.
#pragma once

#include <string>

#include "UDataConvertModel.h"

class TSourceTableOptions : public TDataConvertModel {
public:
  std::string Table;
  std::string Schema;
  bool ShowViews = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Equal table names.
  bool Equals(const TDataConvertModel& other) const override;
};
