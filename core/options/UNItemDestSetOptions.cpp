/*
 * Leaves storing and comparing to the choice, and reuses one current destination for item after
 * item; that destination's own settings are not saved here.
 */
#include "UNItemDestSetOptions.h"

#include "UConvertSessionObjectFactory.h"

TNItemDestSetOptions::TNItemDestSetOptions(TConvertSessionObjectFactory& factory, std::string destType)
    : TDestSetOptions(factory, std::move(destType)), FDestChoice(factory.NewDestSetChoiceOptions(DestType)) {}

TNItemDestSetOptions::~TNItemDestSetOptions() = default;

void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  FDestChoice->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  FDestChoice->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemDestSetOptions*>(&other);
  return o && FDestChoice->Equals(*o->FDestChoice);
}

void TNItemDestSetOptions::SelectItem(const TReferableItems& items) {
  FDestChoice->SelectItem(CurrentDest(), items);
  // Refreshing must follow the selection, or it would work on the previous item.
  CurrentDest().Refresh();
}
