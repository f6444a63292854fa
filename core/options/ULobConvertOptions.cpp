/*
 * Stores the two large-object flags in a session section; a missing key loads as false.
 */
#include "ULobConvertOptions.h"

#include <typeinfo>

#include "UIniFile.h"

void TLobConvertOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteBool(section, "ExportBlob", ExportBlob);
  ini.WriteBool(section, "ExportClob", ExportClob);
  ini.UpdateFile();
}

void TLobConvertOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  ExportBlob = ini.ReadBool(section, "ExportBlob", false);
  ExportClob = ini.ReadBool(section, "ExportClob", false);
}

bool TLobConvertOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TLobConvertOptions*>(&other);
  // Both sides must be of the same concrete class, so equal flags in two different subclasses do
  // not make them equal. Assign has no such test and copies between any classes of the family.
  return o && typeid(*o) == typeid(*this) && ExportClob == o->ExportClob && ExportBlob == o->ExportBlob;
}

void TLobConvertOptions::Assign(const TLobConvertOptions& source) {
  ExportClob = source.ExportClob;
  ExportBlob = source.ExportBlob;
}
