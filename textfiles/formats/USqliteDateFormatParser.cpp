/*
 * Rebuilds date values in year-first order for SQLite and leaves the formats alone.
 * BuildConvertFormats registers the table's formats that need this, and ConvertFormatValue reads a
 * value by its format and writes the parts anew.
 */
#include "USqliteDateFormatParser.h"

namespace {

// v in decimal with at least n digits.
void AppendNumber(std::string& out, int v, int n) {
  // Digits come out last first, so they are collected and then copied backwards; 987 with n = 4
  // gives 0987. v must not be negative.
  char text[12];
  int len = 0;
  do {
    text[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && len < 11);
  for (int i = len; i < n; ++i) out += '0';
  while (len > 0) out += text[--len];
}

}  // namespace

std::string TSqliteDateFormatParser::TranslateFormat(std::string_view genericFormat) const {
  return std::string(genericFormat);
}

void TSqliteDateFormatParser::BuildConvertFormats() {
  const TDateFormatDetector& table = Table();
  for (int64_t i = 0; i < table.Count(); ++i) {
    const std::string& f = table.Format(i);
    if (LowerCase(f).find("excel") != std::string::npos || f == "yyyymm") continue;
    AddConvertFormat(f);
  }
}

void TSqliteDateFormatParser::ConvertFormatValue() {
  if (IsIsoDateFormat()) return;
  NormalizeAmPm();
  NormalizeMonthNames();
  // The lookup is repeated only when the format changes.
  if (!FHasResolved || FResolved.Given != FCurrentFormat) {
    FResolved = ResolveFormat(FCurrentFormat);
    FHasResolved = true;
  }
  TValueParts p;
  // The value is not rebuilt here, but AM/PM words and month names may already have been replaced.
  if (ReadValueOfFormat(FValue, FResolved, p) == TDetectedDate::None || p.Excel) return;
  std::string& out = FRebuilt;
  out.clear();
  // Month and day are written only with a year. 3/5/2024 read as month, day, year gives 2024-3-5.
  if (p.YearDigits) {
    AppendNumber(out, p.Year, 4);
    if (p.MonthDigits) {
      out += '-';
      AppendNumber(out, p.Month, p.MonthDigits);
    }
    if (p.DayDigits) {
      out += '-';
      AppendNumber(out, p.Day, p.DayDigits);
    }
  }
  if (p.HourDigits) {
    out += ' ';
    AppendNumber(out, p.Hour, p.HourDigits);
    if (p.MinuteDigits) {
      out += ':';
      AppendNumber(out, p.Minute, p.MinuteDigits);
      if (p.SecondDigits) {
        out += ':';
        AppendNumber(out, p.Second, p.SecondDigits);
        if (p.FractionDigits > 0) {
          out += '.';
          // Copied as text, so leading zeros survive: .050 stays .050.
          out.append(p.Fraction, static_cast<size_t>(p.FractionDigits));
        }
      }
    }
  }
  FValue.swap(out);
}

void TSqliteDateFormatParser::NormalizeValue() {
  // The casts keep UTF-8 bytes above 127 from counting as blanks where char is signed.
  size_t end = FValue.size();
  while (end > 0 && static_cast<unsigned char>(FValue[end - 1]) <= ' ') --end;
  FValue.resize(end);
  size_t start = 0;
  while (start < FValue.size() && static_cast<unsigned char>(FValue[start]) <= ' ') ++start;
  FValue.erase(0, start);
}
