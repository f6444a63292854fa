/*
 * Reads a table's structure in two passes: native type texts from the dictionary, then names and
 * field types from the columns of a query that returns no rows. SetDBObject must come first, as
 * both passes use that object's dictionary and connection.
 */
#include "UDBTableStruct.h"

#include "UDBObjectFactory.h"
#include "ULog.h"
#include "ULogger.h"
#include "USysUtils.h"
#include "UUniQuery.h"

void TDBTableStruct::SetDBObject(TDBObjectFactory* dbObject) {
  FDBObject = dbObject;
  // Null detaches the object but leaves the earlier DBType in place.
  if (dbObject) SetDBType(dbObject->GetDBTypeName());
}

void TDBTableStruct::FillStruct() {
  TLogger* log = TLog::GetLogger();
  log->Info("TDBTableStruct.FillStruct, DBType: " + DBType());
  if (!FDBObject) throw Exception("TDBTableStruct.FillStruct: no destination database is set.");
  TDBDictionary* dictionary = FDBObject->GetDictionary();
  if (!dictionary)
    throw Exception("TDBTableStruct.FillStruct: the structure of a " + FDBObject->GetDBTypeName() +
                    " table cannot be read (no catalogue for this database kind).");

  // Without a schema the table is looked up in the connection's own schema,
  // which is where the select below finds it too.
  const std::string schema = Schema.empty() && dictionary->HasSchemas() ? dictionary->GetDefaultSchema() : Schema;
  FieldDBTypes = *dictionary->GetDBFieldTypes(schema, TableName);
  log->Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + Schema + "." + TableName);

  // The condition is false for every row, so the server describes the columns without sending
  // data.
  const std::string sql = dictionary->GetSelectAllSql(Schema, TableName) + " where 1=0";
  FetchFieldNamesAndTypes(sql);
  log->Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& sql) {
  // Cleared before the check and the query, so a call that raises leaves no columns of an earlier
  // table behind.
  DBFieldNames.Clear();
  FieldNames.Clear();
  FieldTypes.clear();
  if (!FDBObject) throw Exception("TDBTableStruct.FetchFieldNamesAndTypes: no destination database is set.");
  TUniQuery query(FDBObject->GetConnection());
  query.SetUniDirectional(true);
  query.SetFetchRows(1);
  query.SetSQL(sql);
  query.Open();
  for (int i = 0; i < query.FieldCount(); ++i) {
    const TUniField& field = query.Fields(i);
    DBFieldNames.Add(field.FieldName());
    FieldNames.Add(field.FieldName());
    // Keyed by name: if two result columns share one, the later type stays.
    FieldTypes[field.FieldName()] = field.DataType();
  }
  query.Close();
}
