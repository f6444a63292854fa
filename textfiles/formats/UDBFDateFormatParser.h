// Date values for DBF: the database reads them without a format, so
// values of known formats are rewritten into text it reads (year first)
// before the common clean-up.
#pragma once

#include "UDateFormatParser.h"

class TDBFDateFormatParser : public TDateFormatParser {
public:
  // Every "hh24" becomes "hh", then every "f" becomes "n".
  std::string TranslateFormat(std::string_view genericFormat) const override;

protected:
  friend class TDateFormatParser;
  explicit TDBFDateFormatParser(const TDateLocaleFacts& facts) : TDateFormatParser(facts) {}

  void BuildConvertFormats() override;
  void ConvertFormatValue() override;
  // Month names, AM/PM words, ISODate, zone, "Z", fraction (an AM/PM word
  // behind it stays), the T separator and the day name.
  void NormalizeValue() override;
};
