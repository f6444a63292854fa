/*
 * Forwards saving, loading and comparing to the single current source, adding no keys of its own.
 */
#include "U1ItemSourceSetOptions.h"

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  CurrentSource().SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  CurrentSource().LoadFromFile(fileName, section);
  // Refresh must follow the load, since it re-derives state from the loaded values.
  CurrentSource().Refresh();
}

bool T1ItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
  return o && CurrentSource().Equals(o->CurrentSource());
}
