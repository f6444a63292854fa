/*
 * Keeps the chosen source schema and lists its tables from the database dictionary. The list is
 * derived data: saving writes just the two settings, loading reads them and then rebuilds the
 * list, and Equals leaves it out of the comparison.
 */
#include "USourceSchemaOptions.h"

#include "UDBObjectFactory.h"
#include "UIniFile.h"

TSourceSchemaOptions::TSourceSchemaOptions(TDBObjectFactory* dbObject) : FDBObject(dbObject) {
  TDBDictionary* dictionary = FDBObject ? FDBObject->GetDictionary() : nullptr;
  if (!dictionary) return;
  Schema = dictionary->GetDefaultSchema();
  if (FDBObject->GetConnection()->Connected()) RefreshTables();
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "SourceSchema", Schema);
  ini.WriteBool(section, "ShowViews", ShowViews);
  ini.UpdateFile();
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  {
    // The inner block ends the ini object's life before RefreshTables turns to the database.
    const TIniFile ini(fileName, false);
    Schema = ini.ReadString(section, "SourceSchema", "");
    if (Schema.empty()) Schema = ini.ReadString(section, "Schema", "");
    ShowViews = ini.ReadBool(section, "ShowViews", false);
  }
  RefreshTables();
}

bool TSourceSchemaOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceSchemaOptions*>(&other);
  return o && Schema == o->Schema && ShowViews == o->ShowViews;
}

void TSourceSchemaOptions::RefreshTables() {
  // Cleared before the dictionary is asked, so that an error in GetTables cannot leave the
  // previous schema's tables in the list.
  Tables.Clear();
  TDBDictionary* dictionary = FDBObject ? FDBObject->GetDictionary() : nullptr;
  if (!dictionary) return;
  Tables = *dictionary->GetTables(Schema);
  if (ShowViews) {
    const auto views = dictionary->GetViews(Schema);
    for (const std::string& v : *views) Tables.Add(v);
  }
}
