// The output file of a file destination: "DestFile" (older files:
// "DataFile") and "Encoding" (older files: the boolean "UseUnicode", true
// for "Unicode", false for "ANSI").
#pragma once

#include <string>

#include "UDataConvertModel.h"

class TDestFileOptions : public TDataConvertModel {
public:
  std::string DestFile;
  // "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode" or "Unicode Big Endian".
  std::string Encoding;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // A "UseUnicode" that is no boolean text raises the conversion error.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
};
