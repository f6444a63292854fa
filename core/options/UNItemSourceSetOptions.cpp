#include "UNItemSourceSetOptions.h"

#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UTextUtils.h"

TNItemSourceSetOptions::TNItemSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceType,
                                               std::string setType)
    : TSourceSetOptions(factory, std::move(sourceType)),
      SetType(std::move(setType)),
      FChoice(factory.NewSourceSetChoiceOptions(SourceType)) {
  CurrentSource().SetType = SetType;
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  FChoice->SaveToFile(fileName, section);
  CurrentSource().SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  FChoice->LoadFromFile(fileName, section);
  TSourceOptions& source = CurrentSource();
  if (IsNTo1() || ContainsText(ReadSessionFileText(fileName), "MapColumns=")) source.LoadFromFile(fileName, section);
  source.SetDataFile(FChoice->GetFirstFile());
  source.Refresh();
  // Stored names become the first file's indexes; without a header row the
  // stored positions stay (a first record holds data, not names).
  if (IsNTo1() && source.CompareColumnsByName()) source.ColumnIndexesFromNames();
}

bool TNItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
  return o && FChoice->Equals(*o->FChoice);
}

void TNItemSourceSetOptions::SelectItem(int index) {
  TSourceOptions& source = CurrentSource();
  FChoice->ConfigSourceOptions(source, index);
  if (SetType == "SetTypeNToN") source.ClearColumnsIfUnmapped();
  // An item whose file could not be read leaves no names: the reference
  // stays the last item that was read.
  if (!source.ColumnNames.Empty()) PreviousColumnNames = source.ColumnNames;
  source.Refresh();
  if (IsNTo1() && source.ColumnNames.Text() != PreviousColumnNames.Text())
    source.RemapSelectedColumns(PreviousColumnNames);
}
