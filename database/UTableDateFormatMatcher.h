// The date-format matcher of table destinations: a column may carry a date
// format when the destination table's column has a date or time type.
#pragma once

#include "UDateFormatMatcher.h"

class TTableStruct;

class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
  // The structure is not owned and must outlive the matcher.
  explicit TTableDateFormatMatcher(TTableStruct& tableStruct);

  // The structure's parser.
  TDateFormatParser* GetDateFormatParser() const override;
  bool IsEnabled() const override { return true; }
  // The structure's column of that name is ftDate, ftTime, ftDateTime or
  // ftTimeStamp; raises "Dictionary key does not exist" for a name that is
  // not a column of the table.
  bool AcceptsColumn(const std::string& name) const override;

private:
  TTableStruct* FTableStruct;
};
