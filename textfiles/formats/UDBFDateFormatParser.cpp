/*
 * Adapts formats and values for DBF: values in the formats listed here go through the Access
 * rewriting, and NormalizeValue then takes off zone, fraction, T and day name.
 */
#include "UDBFDateFormatParser.h"

#include "UDateValueEdits.h"

std::string TDBFDateFormatParser::TranslateFormat(std::string_view genericFormat) const {
  std::string s(genericFormat);
  ReplaceAllIn(s, "hh24", "hh");
  // With both steps, hh24:mi:ss.fff becomes hh:mi:ss.nnn.
  ReplaceAllIn(s, "f", "n");
  return s;
}

void TDBFDateFormatParser::BuildConvertFormats() {
  // The Access list without the underscore forms with a blank, the
  // dd/mon/yyyy:... zone form and the UTC form.
  for (const char* f :
       {"yyyy.mm.dd", "dd.mm.yyyy", "yyyymmdd", "yyyymm", "yymmdd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy", "yy.mm.dd",
        "yy/mm/dd", "dd mon yy", "mon dd, yy", "yyyy-mm-ddThh24:mi:ss.fff", "mm.dd.yyyy hh24.mi.ss",
        "dd.mm.yyyy hh24:mi:ss", "yyyy_mm_dd_hh24:mi:ss", "yyyymmdd hh24:mi:ss", "yyyy-mm-dd-hh24.mi.ss.ffffff",
        "yyyy-mm-dd hh24.mi.ss.ff", "yyyy.mm.dd hh24:mi:ss.fff", "yyyymmddhh24miss", "dd.mm.yyyy.",
        "dd.mm.yyyy. hh24:mi:ss", "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR",
        "dy mon dd hh24:mi:ss TZR yyyy"})
    AddConvertFormat(f);
}

void TDBFDateFormatParser::ConvertFormatValue() { DateValueEdits::ConvertAccessValue(FValue, FCurrentFormat, false); }

void TDBFDateFormatParser::NormalizeValue() {
  NormalizeMonthNames();
  NormalizeAmPm();
  UnwrapIsoDate();
  UpperCaseLiterals();
  StripTimeZone();
  StripZuluSuffix();
  // The fraction is looked for at the very end of the value, so the zone or Z behind it must go
  // first: 10:20:30.123Z would keep its .123.
  StripFraction();
  ReplaceTSeparator();
  StripDayName();
}
