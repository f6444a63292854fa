// The destination schema of a table destination, kept in the session file
// as "DestSchema" (older files: "Schema").
#pragma once

#include <string>

#include "UDataConvertModel.h"

class TDestSchemaOptions : public TDataConvertModel {
public:
  // The schema starts as the destination's default schema.
  explicit TDestSchemaOptions(std::string defaultSchema = std::string()) : DestSchema(std::move(defaultSchema)) {}

  std::string DestSchema;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // "DestSchema"; when it is empty, the older "Schema".
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
};
