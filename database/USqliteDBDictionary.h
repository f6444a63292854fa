// SQLite catalogue answers through the layer's catalogue rows. A SQLite
// database has no schemas: the list of schemas is empty and the default
// schema is the empty text.
#pragma once

#include "UUniDBDictionary.h"

class TSqliteDBDictionary : public TUniDBDictionary {
public:
  std::unique_ptr<TStringList> GetSchemas() override { return std::make_unique<TStringList>(); }
  std::string GetDefaultSchema() const override { return {}; }
};
