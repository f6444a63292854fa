// Date formats and values for Redshift: the same texts and steps as for
// PostgreSQL, in a class of its own.
#pragma once

#include "UDateFormatParser.h"

class TRedshiftDateFormatParser : public TDateFormatParser {
public:
  std::string TranslateFormat(std::string_view genericFormat) const override;
  std::string GetSqlDateFormat(std::string_view format, TFieldType fieldType) const override;

protected:
  friend class TDateFormatParser;
  explicit TRedshiftDateFormatParser(const TDateLocaleFacts& facts) : TDateFormatParser(facts) {}

  void NormalizeValue() override;
};
