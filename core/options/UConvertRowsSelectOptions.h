// Which rows of the source a run converts: all, or a window of LoadRows rows
// after SkipRows rows.
#pragma once

#include <cstdint>
#include <string>

#include "UDataConvertModel.h"

class TConvertRowsSelectOptions : public TDataConvertModel {
public:
  // "All" or "Part"; "part" in any letter case selects the row window.
  std::string LoadRowsType;
  int64_t LoadRows = 0;
  int64_t SkipRows = 0;

  bool IsPartRows() const;

  // Writes "LoadRowsType", "LoadRows", "SkipRows".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
};
