/*
 * Keeps the destination schema in one section of an ini file, writing the current key and falling
 * back to the older one on load.
 */
#include "UDestSchemaOptions.h"

#include "UIniFile.h"

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "DestSchema", DestSchema);
  ini.UpdateFile();
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  DestSchema = ini.ReadString(section, "DestSchema", "");
  if (DestSchema.empty()) DestSchema = ini.ReadString(section, "Schema", "");
}

bool TDestSchemaOptions::Equals(const TDataConvertModel& other) const {
  // A model of another type casts to null and is unequal.
  const auto* o = dynamic_cast<const TDestSchemaOptions*>(&other);
  return o && DestSchema == o->DestSchema;
}
