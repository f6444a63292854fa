/*
 * Binds date format matching to one table structure, using its parser and date-time columns.
 */
#include "UTableDateFormatMatcher.h"

#include "UTableStruct.h"

TTableDateFormatMatcher::TTableDateFormatMatcher(TTableStruct& tableStruct)
    : TDateFormatMatcher(nullptr), FTableStruct(&tableStruct) {}

// Points into the structure, which must outlive the matcher.
TDateFormatParser* TTableDateFormatMatcher::GetDateFormatParser() const { return &FTableStruct->DateFormatParser(); }

bool TTableDateFormatMatcher::AcceptsColumn(const std::string& name) const {
  return FTableStruct->IsDateTimeField(name);
}
