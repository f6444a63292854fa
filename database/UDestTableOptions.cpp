#include "UDestTableOptions.h"

#include "UIniFile.h"
#include "USysUtils.h"

namespace {
const char* const kLoadTypes[] = {"Append", "Replace", "Update", "Upsert"};
}

int TDestTableOptions::LoadTypeIndex(const std::string& loadType) {
  for (int i = 0; i < 4; ++i)
    if (SameText(loadType, kLoadTypes[i])) return i;
  return -1;
}

const char* TDestTableOptions::LoadTypeText(int index) { return index >= 0 && index < 4 ? kLoadTypes[index] : ""; }

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "DestTable", DestTable);
  if (LoadType.empty()) LoadType = "Append";
  const int loadType = LoadTypeIndex(LoadType);
  if (loadType >= 0)
    ini.WriteInteger(section, "LoadType", loadType);
  else
    ini.DeleteKey(section, "LoadType");
  if (loadType == 2 || loadType == 3) ini.WriteString(section, "UpdateKey", UpdateKey);
  ini.WriteString(section, "SaveTo", SaveTo);
  ini.WriteString(section, "SaveToSqlFile", SaveToSqlFile);
  ini.WriteString(section, "SqlToSqlEncoding", SqlToSqlEncoding);
  ini.UpdateFile();
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  DestTable = ini.ReadString(section, "DestTable", "");
  if (DestTable.empty()) DestTable = ini.ReadString(section, "Table", "");
  // Only the stored numbers: a word or another number would otherwise have
  // to be guessed, and a wrong guess empties or changes the table.
  LoadType = kLoadTypes[ReadIntegerKey(ini, section, "LoadType", 0, 0, 3,
                                       "one of 0 (Append), 1 (Replace), 2 (Update), 3 (Upsert)")];
  UpdateKey = ini.ReadString(section, "UpdateKey", "");
  SaveTo = ini.ReadString(section, "SaveTo", "");
  if (SaveTo.empty()) SaveTo = ini.ReadBool(section, "SaveToSql", false) ? "SQL File" : "Database Table";
  SaveToSqlFile = ini.ReadString(section, "SaveToSqlFile", "");
  SqlToSqlEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
}

bool TDestTableOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestTableOptions*>(&other);
  return o && DestTable == o->DestTable && LoadType == o->LoadType && UpdateKey == o->UpdateKey &&
         SaveTo == o->SaveTo && SaveToSqlFile == o->SaveToSqlFile && SqlToSqlEncoding == o->SqlToSqlEncoding;
}
