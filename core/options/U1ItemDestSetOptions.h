// A destination set of exactly one destination.
#pragma once

#include "UDestSetOptions.h"

class T1ItemDestSetOptions : public TDestSetOptions {
public:
  using TDestSetOptions::TDestSetOptions;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Loads the current destination, then refreshes it.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  void SelectItem(const TReferableItems& items) override {}
  // The current destination's description.
  std::string GetDestName() const override { return CurrentDest().GetDestDescription(); }
};
