/*
 * Keeps the destination table, its load type and the choice between table and SQL file in one
 * section of an ini file. The load type is a text in memory but a number in the file, and
 * kStoredLoadTypes translates in both directions.
 */
#include "UDestTableOptions.h"

#include <iterator>
#include <optional>

#include "UIniFile.h"
#include "ULoadType.h"
#include "USysUtils.h"

namespace {
// The session file keeps a load type as its position here.
constexpr TLoadType kStoredLoadTypes[] = {TLoadType::Append, TLoadType::Replace, TLoadType::Update,
                                          TLoadType::Upsert};

// The position in the array is the stored number, so Update gives 2. Reordering the array would
// change the meaning of files already saved; a type not in it gives -1.
int StoredNumber(TLoadType loadType) {
  for (int i = 0; i < static_cast<int>(std::size(kStoredLoadTypes)); ++i)
    if (kStoredLoadTypes[i] == loadType) return i;
  return -1;
}
}  // namespace

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "DestTable", DestTable);
  if (LoadType.empty()) LoadType = LoadTypeText(TLoadType::Append);
  // Empty when the text names no load type; the comparisons with Update and Upsert below are then
  // false, so no update key is written either.
  const std::optional<TLoadType> loadType = LoadTypeOf(LoadType);
  if (loadType)
    ini.WriteInteger(section, "LoadType", StoredNumber(*loadType));
  else
    ini.DeleteKey(section, "LoadType");
  if (loadType == TLoadType::Update || loadType == TLoadType::Upsert)
    ini.WriteString(section, "UpdateKey", UpdateKey);
  ini.WriteString(section, "SaveTo", SaveTo);
  ini.WriteString(section, "SaveToSqlFile", SaveToSqlFile);
  ini.WriteString(section, "SqlToSqlEncoding", SqlToSqlEncoding);
  ini.UpdateFile();
}

// The bounds 0 to 3 passed for "LoadType" are the valid indexes of kStoredLoadTypes, and a stored
// 3 gives "Upsert". A longer array needs a new upper bound and a new error text as well.
void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  DestTable = ini.ReadString(section, "DestTable", "");
  if (DestTable.empty()) DestTable = ini.ReadString(section, "Table", "");
  // Only the stored numbers: a word or another number would otherwise have
  // to be guessed, and a wrong guess empties or changes the table.
  LoadType = LoadTypeText(kStoredLoadTypes[ReadIntegerKey(ini, section, "LoadType", 0, 0, 3,
                                                          "one of 0 (Append), 1 (Replace), 2 (Update), 3 (Upsert)")]);
  // Read whatever the load type is, and empty when the section has no such key.
  UpdateKey = ini.ReadString(section, "UpdateKey", "");
  SaveTo = ini.ReadString(section, "SaveTo", "");
  // With neither "SaveTo" nor "SaveToSql" in the section, the rows go to the database table.
  if (SaveTo.empty()) SaveTo = ini.ReadBool(section, "SaveToSql", false) ? "SQL File" : "Database Table";
  SaveToSqlFile = ini.ReadString(section, "SaveToSqlFile", "");
  SqlToSqlEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
}

bool TDestTableOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestTableOptions*>(&other);
  return o && DestTable == o->DestTable && LoadType == o->LoadType && UpdateKey == o->UpdateKey &&
         SaveTo == o->SaveTo && SaveToSqlFile == o->SaveToSqlFile && SqlToSqlEncoding == o->SqlToSqlEncoding;
}
