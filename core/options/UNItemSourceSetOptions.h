// A chosen set of sources (the files of a folder), read one after the other
// by the same source options object.
#pragma once

#include <memory>
#include <string>

#include "USourceSetChoiceOptions.h"
#include "USourceSetOptions.h"

class TNItemSourceSetOptions : public TSourceSetOptions {
public:
  // setType is "SetTypeNTo1" or "SetTypeNToN"; it is copied into the current
  // source. The choice is made by the factory for sourceType.
  TNItemSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceType, std::string setType);
  ~TNItemSourceSetOptions() override;

  const std::string SetType;
  // The column names of the last item read before the current one.
  TStringList PreviousColumnNames;
  TSourceSetChoiceOptions& Choice() const { return *FChoice; }

  // The choice's keys, then the current source's, in the same section.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // The choices are equal; the current sources are not compared.
  bool Equals(const TDataConvertModel& other) const override;
  // The choice refreshes (a folder is scanned again).
  void Refresh() override { FChoice->Refresh(); }
  void AfterConvertAll(const TStringList& succeededItems) override { FChoice->MoveProcessedFiles(succeededItems); }
  void SelectItem(int index) override;
  int GetItemCount() const override { return FChoice->GetFileCount(); }
  std::string GetSourceName() const override { return FChoice->GetDataFolder(); }

  int IndexOfItem(const std::string& name) const { return FChoice->IndexOfItem(name); }
  TStringList GetItemNames() const { return FChoice->GetItemNames(); }
  std::string GetItemDisplayName(const std::string& name) const { return FChoice->GetItemDisplayName(name); }

private:
  bool IsNTo1() const { return SetType == "SetTypeNTo1"; }

  std::unique_ptr<TSourceSetChoiceOptions> FChoice;
};
