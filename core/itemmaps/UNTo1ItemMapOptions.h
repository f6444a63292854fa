// The item map of a set of sources loaded into one destination (a folder
// into one table): every item is read by the same source options object and
// written by the one destination.
#pragma once

#include "UItemMapOptions.h"

class TNTo1ItemMapOptions : public TItemMapOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel& other) const override {
    return dynamic_cast<const TNTo1ItemMapOptions*>(&other) != nullptr;
  }
  // Sets the destination's flags IsNTo1, IsFirstItem (index 0) and
  // IsLastItem, then lets the source set select the item. The flags come
  // first, so they describe this item even when the source cannot read it.
  void SelectItem(int index) override;
};
