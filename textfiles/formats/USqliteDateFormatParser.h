// Date values for SQLite: values of every known format (but spreadsheet
// serial numbers and year-month values) are rebuilt from their parts as
// year-month-day hour:minute:second.fraction, the parts with their digits
// as written.
#pragma once

#include "UDateFormatParser.h"

class TSqliteDateFormatParser : public TDateFormatParser {
public:
  // Formats stay as they are.
  std::string TranslateFormat(std::string_view genericFormat) const override;

protected:
  friend class TDateFormatParser;
  explicit TSqliteDateFormatParser(const TDateLocaleFacts& facts) : TDateFormatParser(facts) {}

  void BuildConvertFormats() override;
  // Nothing for ISODate; any other format: AM/PM words and month names,
  // then the value rebuilt from the parts its format reads. The hour of a
  // PM time gets 12 more, 12 AM becomes 0; a two-digit year is read as the
  // database reads it (00-69 2000-2069, 70-99 1970-1999). A value that its
  // format does not read stays as it is.
  void ConvertFormatValue() override;
  // The value trimmed.
  void NormalizeValue() override;

private:
  // The last format looked up, kept so that a column of one format is
  // looked up once.
  TResolvedFormat FResolved;
  bool FHasResolved = false;
  // The rebuilt value, swapped with the value (both keep their buffers).
  std::string FRebuilt;
};
