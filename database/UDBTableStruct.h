// The structure of a destination table as the database reports it: column
// names in table order, their field types and their native type texts.
#pragma once

#include <string>

#include "UTableStruct.h"

class TDBObjectFactory;

class TDBTableStruct : public TTableStruct {
public:
  // The destination side's objects; not owned, null until SetDBObject.
  TDBObjectFactory* DBObject() const { return FDBObject; }
  // Keeps the object and takes its database type name as DBType (which also
  // gives the structure that kind's date-format parser).
  void SetDBObject(TDBObjectFactory* dbObject);

  // Fills FieldDBTypes from the dictionary, then DBFieldNames, FieldNames
  // and FieldTypes from an empty result of the table. Raises the database
  // error for a table that does not exist, and a message of its own for a
  // kind without a dictionary.
  void FillStruct();
  // Opens sql (expected to return no row) and takes its result columns:
  // DBFieldNames, FieldNames and FieldTypes are replaced.
  void FetchFieldNamesAndTypes(const std::string& sql);

private:
  TDBObjectFactory* FDBObject = nullptr;
};
