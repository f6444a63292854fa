/*
 * Writes date formats in PostgreSQL's notation and cleans values to match. Zones are dropped on
 * both sides, from the format in GetSqlDateFormat and from the value in NormalizeValue, so the two
 * must change together.
 */
#include "UPostgresDateFormatParser.h"

std::string TPostgresDateFormatParser::TranslateFormat(std::string_view genericFormat) const {
  std::string s(genericFormat);
  // Runs of more than three digits are microseconds, shorter ones milliseconds.
  ReplaceFractionRuns(s, [](int n) { return std::string(n > 3 ? "US" : "MS"); });
  // Lowered first so that the quoting of T below leaves zone marks whole.
  ReplaceAllIn(s, "TZ", "tz");
  ReplaceAllIn(s, "Time", "time");
  if (UpperCase(FCurrentFormat).find("DETECT") == std::string::npos) ReplaceAllIn(s, "T", "\"T\"");
  return UpperCase(s);
}

std::string TPostgresDateFormatParser::GetSqlDateFormat(std::string_view format, TFieldType) const {
  std::string r(format);
  if (UpperCase(format).find("EXCEL") == std::string::npos) r = SqlFormatBase(format);
  ReplaceAllIn(r, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  ReplaceAllIn(r, "EXCEL DATE", "YYYY-MM-DD");
  ReplaceAllIn(r, "EXCEL TIME", "HH24:MI:SS");
  // The form with the blank goes first, or a trailing blank would stay in the format.
  ReplaceAllIn(r, " TZR", "");
  ReplaceAllIn(r, "TZR", "");
  return r;
}

void TPostgresDateFormatParser::NormalizeValue() {
  NormalizeAmPm();
  NormalizeMonthNames();
  UnwrapIsoDate();
  StripTimeZone();
}
