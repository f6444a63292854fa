/*
 * Has the source structure's parser detect a column's generic date format, then translate it.
 */
#include "UFileDateFormatMatcher.h"

#include "UDateFormatParser.h"
#include "USysUtils.h"
#include "UTableStruct.h"

TFileDateFormatMatcher::TFileDateFormatMatcher(TTableStruct& sourceTableStruct)
    : TDateFormatMatcher(nullptr), FSourceTableStruct(&sourceTableStruct) {}

TDateFormatParser* TFileDateFormatMatcher::GetDateFormatParser() const {
  return &FSourceTableStruct->DateFormatParser();
}

std::string TFileDateFormatMatcher::DetectColumnFormat(int index, const TSampleRows& rows) {
  TDateFormatParser& parser = *GetDateFormatParser();
  const std::string raw = parser.DetectColumnFormatRaw(rows, index);
  const std::string upper = UpperCase(raw);
  // The first two tests use the upper-cased text, so "Excel" matches too; "yyyymm" must match
  // exactly, so "YYYYMM" goes on to translation.
  if (upper == "CANNOT DETECT" || upper.find("EXCEL") != std::string::npos || raw == "yyyymm") return {};
  return parser.TranslateFormat(raw);
}
