// A set of destinations (N-to-N sessions): the destination-set choice says
// which, and the current destination is pointed at each item in turn.
#pragma once

#include <memory>

#include "UDestSetChoiceOptions.h"
#include "UDestSetOptions.h"

class TNItemDestSetOptions : public TDestSetOptions {
public:
  TNItemDestSetOptions(TConvertSessionObjectFactory& factory, std::string destType);
  ~TNItemDestSetOptions() override;

  TDestSetChoiceOptions& DestChoice() const { return *FDestChoice; }

  // Save, load, Equals and Refresh concern the choice only.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  void Refresh() override { FDestChoice->Refresh(); }
  // The choice points the current destination at the item, which then
  // refreshes.
  void SelectItem(const TReferableItems& items) override;
  std::string GetDestName() const override { return FDestChoice->GetDestName(); }

private:
  std::unique_ptr<TDestSetChoiceOptions> FDestChoice;
};
