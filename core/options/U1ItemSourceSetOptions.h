// A source set of exactly one source.
#pragma once

#include "USourceSetOptions.h"

class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
  using TSourceSetOptions::TSourceSetOptions;

  // The current source's keys, in the same section.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Loads the current source, then refreshes it.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  void SelectItem(int index) override {}
  int GetItemCount() const override { return 1; }
  std::string GetSourceName() const override { return CurrentSource().GetSourceName(); }
};
