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
  // Missing or empty counts give 0; a count that is negative or beyond the
  // stored 32-bit form stops the load with an error naming the key.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
};
