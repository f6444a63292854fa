// Whether large-object columns are exported.
#pragma once

#include <string>

#include "UDataConvertModel.h"

class TLobConvertOptions : public TDataConvertModel {
public:
  bool ExportClob = false;
  bool ExportBlob = false;

  // Writes "ExportBlob", then "ExportClob".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  // Copies the settings of another model of this family.
  virtual void Assign(const TLobConvertOptions& source);
};
