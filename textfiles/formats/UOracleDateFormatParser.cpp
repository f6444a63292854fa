/*
 * Writes date formats in Oracle's notation and fits values to them. A format with a zone or a
 * fraction may become a whole SQL expression around ParamName instead of a bare format. Fractions
 * of seven digits are cut to six on the value side, matching the FF6 used in the expressions.
 */
#include "UOracleDateFormatParser.h"

namespace {

// The text as the inside of an SQL string literal: every single quote doubled.
std::string SqlStringBody(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

}  // namespace

std::string TOracleDateFormatParser::TranslateFormat(std::string_view genericFormat) const {
  std::string s(genericFormat);
  // Must come before TZ is lowered, or TZR would no longer be found.
  ReplaceAllIn(s, "TZR", "TZH:TZM");
  ReplaceFractionRuns(s, [](int n) { return "FF" + std::to_string(n); });
  // Lower case keeps their T out of the quoting below.
  ReplaceAllIn(s, "TZ", "tz");
  ReplaceAllIn(s, "Time", "time");
  if (UpperCase(FCurrentFormat).find("DETECT") == std::string::npos) {
    ReplaceAllIn(s, "T", "\"T\"");
    // A T that was already quoted in the input now has two pairs of quotes; one is taken off.
    ReplaceAllIn(s, "\"\"T\"\"", "\"T\"");
  }
  // For example, yyyy-mm-ddThh24:mi:ssZ ends as YYYY-MM-DD"T"HH24:MI:SS"Z".
  if (!s.empty() && s.back() == 'Z') ReplaceAllIn(s, "Z", "\"Z\"");
  return UpperCase(s);
}

std::string TOracleDateFormatParser::GetSqlDateFormat(std::string_view format, TFieldType fieldType) const {
  std::string r(format);
  if (UpperCase(format).find("EXCEL") == std::string::npos) r = SqlFormatBase(format);
  // The longer name goes first: EXCEL DATE is its beginning and would leave TIME behind.
  ReplaceAllIn(r, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  ReplaceAllIn(r, "EXCEL DATE", "YYYY-MM-DD");
  ReplaceAllIn(r, "EXCEL TIME", "HH24:MI:SS");
  static const std::string KStamp = "YYYY-MM-DD HH24:MI:SS.FF6";
  static const std::string KDate = "YYYY-MM-DD HH24:MI:SS";
  if (r.find("TZH:TZM") != std::string::npos) {
    // The inner call reads the zone; the trip through text then drops it, keeping six fraction
    // digits for a timestamp field and whole seconds for others.
    r = "TO_TIMESTAMP_TZ(ParamName,'" + SqlStringBody(r) + "')";
    if (fieldType == TFieldType::ftTimeStamp)
      r = "TO_TIMESTAMP(to_char(" + r + ",'" + KStamp + "'),'" + KStamp + "')";
    else
      r = "TO_DATE(to_char(" + r + ",'" + KDate + "'),'" + KDate + "')";
  } else if (r.find("FF") != std::string::npos && fieldType != TFieldType::ftTimeStamp) {
    // TO_DATE knows no FF, so the fraction is read as a timestamp and dropped on the way through
    // text.
    r = "TO_TIMESTAMP(ParamName,'" + SqlStringBody(r) + "')";
    r = "TO_DATE(to_char(" + r + ",'" + KDate + "'),'" + KDate + "')";
  }
  return r;
}

void TOracleDateFormatParser::BuildConvertFormats() {
  // ConvertFormatValue compares with these exact texts; change both together.
  AddConvertFormat("yyyy-mm-dd hh24:mi:ss.fffffff");
  AddConvertFormat("yyyy-mm-dd hh24:mi:ss.fffffff TZR");
}

void TOracleDateFormatParser::ConvertFormatValue() {
  if (FCurrentFormat == "yyyy-mm-dd hh24:mi:ss.fffffff") {
    // Cuts the seventh digit without rounding: .1234567 becomes .123456.
    if (!FValue.empty()) FValue.pop_back();
  } else if (FCurrentFormat == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
    // Six of the seven fraction digits, then the zone.
    const size_t dot = FValue.find('.');
    if (dot == std::string::npos) return;
    const std::string a = FValue.substr(dot + 1);
    const size_t blank = a.find(' ');
    const std::string zone = blank == std::string::npos ? std::string() : a.substr(blank + 1);
    FValue = FValue.substr(0, dot) + "." + a.substr(0, 6) + " " + zone;
  }
}

void TOracleDateFormatParser::NormalizeValue() {
  NormalizeAmPm();
  NormalizeMonthNames();
  UnwrapIsoDate();
  if (LowerCase(FValue) == "sysdate") {
    std::string pattern = "YYYY-MM-DD HH:NN:SS";
    if (!FGivenFormat.empty()) {
      pattern = FGivenFormat;
      // FormatDateTime writes minutes as NN and has no HH24 or FF6, so YYYY-MM-DD HH24:MI:SS.FF6
      // becomes YYYY-MM-DD HH:NN:SS."000000".
      ReplaceAllIn(pattern, "MI", "NN");
      ReplaceAllIn(pattern, "mi", "NN");
      ReplaceAllIn(pattern, "24", "");
      ReplaceAllIn(pattern, "FF6", "\"000000\"");
    }
    FValue = FormatDateTime(pattern, Now());
  }
}
