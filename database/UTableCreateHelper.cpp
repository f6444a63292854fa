/*
 * Maps field types one by one to the destination kind, then lets that kind's helper rewrite the
 * whole list in place.
 */
#include "UTableCreateHelper.h"

#include "UDBObjectFactory.h"
#include "ULog.h"

void TTableCreateHelper::MapQueryFieldTypes(const TStringList& fieldTypes, const std::string& dbTypeName) {
  FFieldTypeMap.SetDBType(dbTypeName);
  TLog::GetLogger()->Debug("Source DB Type: Query");
  TLog::GetLogger()->Debug(fieldTypes.Text());
  ColumnTypes.Clear();
  for (int i = 0; i < fieldTypes.Count(); ++i)
    ColumnTypes.Add(fieldTypes.Names(i) + "=" + FFieldTypeMap.GetDBType(fieldTypes.ValueFromIndex(i)));
  // Runs on the finished list, since the helper gets all columns at once; without a helper the
  // mapped types stay.
  AdjustTypes(dbTypeName);
  TLog::GetLogger()->Debug("Dest DB Type: " + dbTypeName);
  TLog::GetLogger()->Debug(ColumnTypes.Text());
}

void TTableCreateHelper::AdjustTypes(const std::string& dbTypeName) {
  if (auto helper = TDBObjectFactory::CreateDBHelper(dbTypeName)) helper->AdjustCreateTableTypes(ColumnTypes);
}
