/*
 * Translates generic formats into upper-case DB2 ones and cleans values to suit; literals are
 * upper-cased before the zone and T steps, which look for capitals.
 */
#include "UDB2DateFormatParser.h"

std::string TDB2DateFormatParser::TranslateFormat(std::string_view genericFormat) const {
  std::string s(genericFormat);
  ReplaceFractionRuns(s, [](int n) { return "FF" + std::to_string(n); });
  return UpperCase(s);
}

std::string TDB2DateFormatParser::GetSqlDateFormat(std::string_view format, TFieldType) const {
  std::string r = SqlFormatBase(format);
  // The longer name must go first: replacing EXCEL DATE first would turn EXCEL DATETIME into
  // YYYY-MM-DDTIME.
  ReplaceAllIn(r, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  ReplaceAllIn(r, "EXCEL DATE", "YYYY-MM-DD");
  ReplaceAllIn(r, "EXCEL TIME", "HH24:MI:SS");
  ReplaceAllIn(r, " TZR", "");
  ReplaceAllIn(r, "TZR", "");
  if (UpperCase(format).find("DETECT") == std::string::npos) ReplaceFirstIn(r, "T", " ");
  if (!r.empty() && r.back() == 'Z') r.pop_back();
  return r;
}

void TDB2DateFormatParser::NormalizeValue() {
  NormalizeAmPm();
  NormalizeMonthNames();
  UnwrapIsoDate();
  UpperCaseLiterals();
  StripTimeZone();
  ReplaceTSeparator();
  StripZuluSuffix();
}
