// The dictionary's table and view lists through the layer's catalogue rows.
#pragma once

#include "UDBDictionary.h"
#include "UUniQuery.h"

class TUniDBDictionary : public TDBDictionary {
public:
  std::string GetConnectionCaption() const override;
  std::unique_ptr<TStringList> GetTables(const std::string& schema) override { return GetTableNames(schema, "TABLE"); }
  std::unique_ptr<TStringList> GetViews(const std::string& schema) override { return GetTableNames(schema, "VIEW"); }
  // The names of the tables of one type ("TABLE", "VIEW") in catalogue order.
  virtual std::unique_ptr<TStringList> GetTableNames(const std::string& schema, const std::string& tableType);
  // A new query on the dictionary's connection.
  std::unique_ptr<TUniQuery> NewQuery() const;
};
