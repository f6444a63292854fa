// Which file a one-file text import reads.
#pragma once

#include <string>

#include "UDataConvertModel.h"

class TTxtFileChoiceOptions : public TDataConvertModel {
public:
  // Key "SourceFile", legacy "DataFile".
  std::string SourceFile;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // "SourceFile"; when that is empty, "DataFile".
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
};
