// Date formats and values for PostgreSQL: the generic format notation in PostgreSQL's
// own syntax, the format (or expression) beside each parameter, and values
// cleaned so that the string-to-date function accepts them.
#pragma once

#include "UDateFormatParser.h"

class TPostgresDateFormatParser : public TDateFormatParser {
public:
  std::string TranslateFormat(std::string_view genericFormat) const override;
  std::string GetSqlDateFormat(std::string_view format, TFieldType fieldType) const override;

protected:
  friend class TDateFormatParser;
  explicit TPostgresDateFormatParser(const TDateLocaleFacts& facts) : TDateFormatParser(facts) {}

  void NormalizeValue() override;
};
