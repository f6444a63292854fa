// The item map of a one-to-one session: one item, nothing to select.
#pragma once

#include "UItemMapOptions.h"

class T1To1ItemMapOptions : public TItemMapOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel& other) const override {
    return dynamic_cast<const T1To1ItemMapOptions*>(&other) != nullptr;
  }
  void SelectItem(int) override {}
};
