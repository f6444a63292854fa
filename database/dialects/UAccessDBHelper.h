// The Access dialect.
#pragma once

#include "UDBHelper.h"

class TAccessDBHelper : public TDBHelper {
public:
  // Square brackets; a name that already is one whole bracketed identifier
  // stays as it is. Access names cannot hold "]" and its brackets know no
  // escape, so such a name is refused.
  std::string QuoteName(std::string_view name) const override;
  bool UseStringToDateFunction() const override { return false; }
  // "select top n" + the text behind the first "select".
  std::string AddRowLimit(std::string_view sql, int rowCount) const override;
  std::string GetBlobTypeNames() const override { return "OLE Object"; }
  std::string GetClobTypeNames() const override { return "Memo"; }
  std::string GetNClobTypeNames() const override { return "Memo"; }
};
