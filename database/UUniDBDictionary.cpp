/*
 * Reads table names from the provider's metadata and hands out queries on the same connection.
 * GetTables and GetViews both end in GetTableNames, differing only in the type text.
 */
#include "UUniDBDictionary.h"

#include "UDBKindUtils.h"
#include "UUniMetaData.h"

std::string TUniDBDictionary::GetConnectionCaption() const { return ::GetConnectionCaption(CheckConnection()); }

std::unique_ptr<TStringList> TUniDBDictionary::GetTableNames(const std::string& schema,
                                                             const std::string& tableType) {
  TUniMetaData md(&CheckConnection());
  md.SetMetaDataKind("Tables");
  // The restrictions narrow the rows that Open fetches, so they have to be set before it.
  md.Restrictions().SetValue("TABLE_CATALOG", CheckConnection().Database());
  md.Restrictions().SetValue("TABLE_SCHEMA", GetRestrictionName(schema));
  md.Restrictions().SetValue("TABLE_TYPE", tableType);
  md.Open();
  auto result = std::make_unique<TStringList>();
  // An empty catalogue gives an empty list, not null.
  for (; !md.Eof(); md.Next()) result->Add(md.FieldByName("TABLE_NAME").AsStringView());
  return result;
}

std::unique_ptr<TUniQuery> TUniDBDictionary::NewQuery() const {
  return std::make_unique<TUniQuery>(&CheckConnection());
}
