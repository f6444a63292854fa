// A table definition for creating a table: read from a database's catalogue
// or edited in the create-table dialog, consumed by the table creator.
//
// Every list but FieldNames is a name=value list keyed by column (or index)
// name, looked up without regard to letter case. Flags are the boolean texts
// "-1" (true) and "0" (false), read with StrToBoolDef (..., false).
#pragma once

#include <string>

#include "UStringList.h"

class TTableInfo {
public:
  std::string Schema;
  std::string TableName;
  TStringList FieldNames;     // column names in order
  TStringList FieldTypes;     // name=SQL type text, with length or precision in brackets
  TStringList NotNull;        // name=boolean
  TStringList PrimaryKeys;    // name=boolean
  TStringList AutoIncrement;  // name=boolean
  TStringList DefaultValues;  // name=default value text
  TStringList Indexes;        // index name=columns joined by ","
  TStringList IndexKinds;     // index name="UNIQUE" or "NON_UNIQUE"
};
