/*
 * Saves and loads the chosen source table name in an ini section and compares choices by that name
 * alone; Schema and ShowViews take no part in any of it.
 */
#include "USourceTableOptions.h"

#include "UIniFile.h"

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "SourceTable", Table);
  ini.UpdateFile();
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  Table = ini.ReadString(section, "SourceTable", "");
  if (Table.empty()) Table = ini.ReadString(section, "Table", "");
}

bool TSourceTableOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceTableOptions*>(&other);
  return o && Table == o->Table;
}
