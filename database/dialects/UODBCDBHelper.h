// The dialect of ODBC data sources: neutral, except that names that are not
// plain identifiers are quoted.
#pragma once

#include "UDBHelper.h"

class TODBCDBHelper : public TDBHelper {
public:
  // A plain identifier (a letter or "_", then letters, digits, "_", "$",
  // "#" or "@") and a name that already is one whole double-quoted
  // identifier stay as they are; any other name goes in the standard double
  // quotes, every double quote inside doubled, so that no name can end the
  // identifier early.
  std::string QuoteName(std::string_view name) const override;
  bool UseStringToDateFunction() const override { return false; }
};
