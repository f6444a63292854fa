// Date values for SQL Server (not Azure SQL, which keeps the neutral
// parser): the server reads them without a format, so values of known
// formats are rewritten into text it reads before the common clean-up.
#pragma once

#include "UDateFormatParser.h"

class TMsSqlDateFormatParser : public TDateFormatParser {
public:
  // Every "hh24" becomes "hh", then every "f" becomes "n".
  std::string TranslateFormat(std::string_view genericFormat) const override;

protected:
  friend class TDateFormatParser;
  explicit TMsSqlDateFormatParser(const TDateLocaleFacts& facts) : TDateFormatParser(facts) {}

  void BuildConvertFormats() override;
  // Day-first dates become year-first; two-digit years get "20". Dates
  // whose parts may have one digit are split at their separator rather
  // than cut by position, so no digit is lost.
  void ConvertFormatValue() override;
  // Month names (to numbers), AM/PM words, ISODate, zone and day name.
  void NormalizeValue() override;
};
