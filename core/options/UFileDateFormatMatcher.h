// The date-format matcher of file destinations: every column may carry a
// date format, and a column's proposal comes from the source structure's
// parser, except for columns that are not dates (unrecognised values,
// spreadsheet serial numbers, six-digit year-month numbers).
#pragma once

#include "UDateFormatMatcher.h"

class TTableStruct;

class TFileDateFormatMatcher : public TDateFormatMatcher {
public:
  // The structure is not owned and must outlive the matcher.
  explicit TFileDateFormatMatcher(TTableStruct& sourceTableStruct);

  TTableStruct& SourceTableStruct() const { return *FSourceTableStruct; }

  // The source structure's parser.
  TDateFormatParser* GetDateFormatParser() const override;
  // The detected generic format in the parser's database form, or empty when
  // the column is not a date column.
  std::string DetectColumnFormat(int index, const TSampleRows& rows) override;
  bool IsEnabled() const override { return true; }
  bool AcceptsColumn(const std::string& name) const override { return true; }

private:
  TTableStruct* FSourceTableStruct;
};
