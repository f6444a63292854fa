// Turns a source's field types into column types of the destination kind
// for the create-table dialog: field-type names ("ftString") through
// TVanticFieldTypeMap, then the kind's create-table rewrite.
#pragma once

#include <string>

#include "UStringList.h"
#include "UVanticFieldTypeMap.h"

class TTableCreateHelper {
public:
  // The schema the table is meant for (kept for the dialog's callers).
  std::string TargetSchema;
  // The name the dialog proposes.
  std::string DefaultTableName;
  // column=type pairs of the destination kind, in source column order.
  TStringList ColumnTypes;
  TStringList FieldNames;

  // fieldTypes: field=field-type-name pairs. Fills ColumnTypes with the
  // kind's type of each, then AdjustTypes.
  void MapQueryFieldTypes(const TStringList& fieldTypes, const std::string& dbTypeName);
  // The kind's create-table rewrite of ColumnTypes (none for a kind without
  // a dialect).
  void AdjustTypes(const std::string& dbTypeName);

  TVanticFieldTypeMap& FieldTypeMap() { return FFieldTypeMap; }

private:
  TVanticFieldTypeMap FFieldTypeMap;
};
