#include "UMysqlDateFormatParser.h"

#include "UCharUtils.h"

namespace {

// MySQL reads six fraction digits and refuses a value with more: the zeros
// that end a run of more than six digits after a full stop go, down to six
// digits. A non-zero digit is never dropped: a value whose seventh or later
// digit is one stays as it is, and the server refuses it.
void CutLongFractions(std::string& v) {
  size_t i = 0;
  while (i < v.size()) {
    if (v[i] == '.' && i + 1 < v.size() && IsDigit(v[i + 1])) {
      size_t j = i + 1;
      while (j < v.size() && IsDigit(v[j])) ++j;
      size_t end = j;
      while (end > i + 7 && v[end - 1] == '0') --end;
      if (end == i + 7) {
        v.erase(end, j - end);
        j = end;
      }
      i = j;
    } else {
      ++i;
    }
  }
}

}  // namespace

std::string TMysqlDateFormatParser::TranslateFormat(std::string_view genericFormat) const {
  std::string s(genericFormat);
  static constexpr std::string_view KTokens[][2] = {
      {"yyyy", "%Y"}, {"yy", "%y"}, {"mm", "%m"},   {"mon", "%M"}, {"dy", "%w"}, {"dd", "%d"},
      {"hh24", "%H"}, {"hh", "%h"}, {"mi", "%i"},   {"ss", "%s"},  {"AM", "%p"}};
  for (const auto& t : KTokens) ReplaceAllIn(s, t[0], t[1]);
  ReplaceFractionRuns(s, [](int) { return std::string("%f"); });
  ReplaceAllIn(s, "%%f", "%f");
  return s;
}

std::string TMysqlDateFormatParser::GetSqlDateFormat(std::string_view format, TFieldType) const {
  std::string r = SqlFormatBase(format);
  ReplaceAllIn(r, "Excel DateTime", "%Y-%m-%d %H:%i:%s");
  ReplaceAllIn(r, "Excel Date", "%Y-%m-%d");
  ReplaceAllIn(r, "Excel Time", "%H:%i:%s");
  // The AM/PM word moves behind the time, as ConvertFormatValue moves it in
  // the value.
  ReplaceAllIn(r, "%p %h:%i:%s", "%h:%i:%s %p");
  // The zone and the day name are stripped from the values.
  for (std::string_view gone : {" TZR", "TZR", "GMT,", "%w,", "%w "}) ReplaceAllIn(r, gone, "");
  r = Trim(r);
  // A year and month alone name the first day of the month (the value gets
  // its "01"): MySQL would store day 0.
  if (r == "%Y%m") r = "%Y%m%d";
  if (r == "%Y-%m") r = "%Y-%m-%d";
  return r;
}

void TMysqlDateFormatParser::BuildConvertFormats() {
  for (int64_t i = 0; i < Table().Count(); ++i)
    if (UpperCase(Table().Format(i)).find("TZR") != std::string::npos) AddConvertFormat(Table().Format(i));
  AddConvertFormat("yyyy/mm/dd AM hh:mi:ss");
  AddConvertFormat("yyyy-mm-dd AM hh:mi:ss");
  AddConvertFormat("dy, dd mon yyyy");
  AddConvertFormat("yyyymm");
  AddConvertFormat("yyyy-mm");
}

void TMysqlDateFormatParser::ConvertFormatValue() {
  if (FCurrentFormat == "yyyymm") {
    FValue = Trim(FValue) + "01";
  } else if (FCurrentFormat == "yyyy-mm") {
    FValue = Trim(FValue) + "-01";
  } else if (FCurrentFormat == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
    // The fraction's seventh digit goes with the normalising, when it is a
    // zero.
    StripTimeZone();
    FValue = Trim(FValue);
  } else if (FCurrentFormat == "yyyy/mm/dd AM hh:mi:ss" || FCurrentFormat == "yyyy-mm-dd AM hh:mi:ss") {
    // The designator between the first and the second blank moves to the end.
    const size_t a = FValue.find(' ');
    if (a == std::string::npos) return;
    const size_t b = FValue.find(' ', a + 1);
    if (b == std::string::npos) return;
    const std::string d = FValue.substr(a + 1, b - a - 1);
    ReplaceFirstIn(FValue, " " + d, "");
    FValue += ' ';
    FValue += d;
  } else if (FCurrentFormat == "dy mon dd hh24:mi:ss TZR yyyy") {
    // The year moves in front of the zone: "Mon Jan 06 10:20:30 +0800 2020"
    // becomes "Mon Jan 06 10:20:30 2020 +0800".
    const std::string v = TrimRight(FValue);
    const size_t y = v.rfind(' ');
    if (y == std::string::npos) return;
    const std::string year = v.substr(y + 1);
    const std::string rest = TrimRight(v.substr(0, y));
    const size_t z = rest.rfind(' ');
    if (z == std::string::npos) return;
    FValue = rest.substr(0, z) + " " + year + " " + rest.substr(z + 1);
  }
}

void TMysqlDateFormatParser::NormalizeValue() {
  NormalizeMonthNames();
  NormalizeAmPm();
  UnwrapIsoDate();
  UpperCaseLiterals();
  StripTimeZone();
  StripDayName();
  if (HasFraction()) CutLongFractions(FValue);
}
