// Catalogue rows of the open connection, by kind, with name=value
// restrictions:
//   "Tables"        TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
//   "Columns"       ... COLUMN_NAME, COLUMN_POSITION, DATA_TYPE, DATA_LENGTH,
//                   DATA_PRECISION, DATA_SCALE, NULLABLE (1/0), DEFAULT_VALUE
//   "Indexes"       ... INDEX_NAME, UNIQUE (1/0)
//   "IndexColumns"  ... INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, SORT_ORDER
// Restrictions: TABLE_SCHEMA (the current database when empty), TABLE_NAME,
// TABLE_TYPE ("TABLE" or "VIEW"), INDEX_NAME. Columns come in column order,
// index columns in their order within the index. Names are bound as
// parameters, never pasted into the catalogue query.
#pragma once

#include <string>
#include <string_view>

#include "UStringList.h"
#include "UUniQuery.h"

class TUniMetaData {
public:
  explicit TUniMetaData(TUniConnection* connection = nullptr) : FQuery(connection) {}

  void SetConnection(TUniConnection* connection) { FQuery.SetConnection(connection); }
  const std::string& MetaDataKind() const { return FKind; }
  void SetMetaDataKind(std::string_view kind) { FKind = kind; }
  TStringList& Restrictions() { return FRestrictions; }

  void Open();
  void Close() { FQuery.Close(); }
  bool Active() const { return FQuery.Active(); }
  bool Eof() const { return FQuery.Eof(); }
  void Next() { FQuery.Next(); }
  int FieldCount() const { return FQuery.FieldCount(); }
  const TUniField& Fields(int index) const { return FQuery.Fields(index); }
  const TUniField& FieldByName(std::string_view name) const { return FQuery.FieldByName(name); }

private:
  std::string FKind;
  TStringList FRestrictions;
  TUniQuery FQuery;
};
