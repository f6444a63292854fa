// Date formats and values for MySQL: the generic format notation in MySQL's
// own syntax, the format (or expression) beside each parameter, and values
// cleaned so that the string-to-date function accepts them.
#pragma once

#include "UDateFormatParser.h"

class TMysqlDateFormatParser : public TDateFormatParser {
public:
  std::string TranslateFormat(std::string_view genericFormat) const override;
  std::string GetSqlDateFormat(std::string_view format, TFieldType fieldType) const override;

protected:
  friend class TDateFormatParser;
  explicit TMysqlDateFormatParser(const TDateLocaleFacts& facts) : TDateFormatParser(facts) {}

  void BuildConvertFormats() override;
  void ConvertFormatValue() override;
  void NormalizeValue() override;
};
