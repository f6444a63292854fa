/*
 * Forwards saving, loading and comparing to the single current destination, adding no keys of its
 * own.
 */
#include "U1ItemDestSetOptions.h"

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  CurrentDest().SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  CurrentDest().LoadFromFile(fileName, section);
  // Refresh must follow the load, since it re-derives state from the loaded values.
  CurrentDest().Refresh();
}

bool T1ItemDestSetOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const T1ItemDestSetOptions*>(&other);
  return o && CurrentDest().Equals(o->CurrentDest());
}
