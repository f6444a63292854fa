/*
 * Rewrites date values into an order SQL Server reads without being given a format. One method
 * lists the formats to convert, a second picks the edit by the current format and changes the
 * value in place, and a third does the clean-up. The edits may leave month words, a leading day
 * name or a zone in the value, because the clean-up deals with those afterwards. A value with too
 * few parts for its edit is mostly left as it was.
 */
#include "UMsSqlDateFormatParser.h"

#include <vector>

#include "UDateValueEdits.h"

using namespace DateValueEdits;

namespace {

std::vector<std::string> SplitAt(std::string_view v, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t p = v.find(sep, start);
    if (p == std::string_view::npos) {
      parts.emplace_back(v.substr(start));
      return parts;
    }
    parts.emplace_back(v.substr(start, p - start));
    start = p + 1;
  }
}

// The words of a text, split at runs of blanks.
std::vector<std::string> Words(std::string_view v) {
  // Runs of blanks give no empty words, unlike SplitAt, where two separators in a row give an
  // empty part. Only the space character counts as a blank.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && v[i] == ' ') ++i;
    const size_t start = i;
    while (i < v.size() && v[i] != ' ') ++i;
    if (i > start) words.emplace_back(v.substr(start, i - start));
  }
  return words;
}

// The text behind the n-th word (and the blanks after it).
std::string AfterWords(std::string_view v, size_t n) {
  size_t i = 0;
  for (size_t w = 0; w < n; ++w) {
    while (i < v.size() && v[i] == ' ') ++i;
    while (i < v.size() && v[i] != ' ') ++i;
  }
  while (i < v.size() && v[i] == ' ') ++i;
  // With fewer than n words the position has reached the end, and the result is empty.
  return std::string(v.substr(i));
}

// Three parts a, b, c of a date split at sep; false when there are fewer.
bool Parts3(std::string_view v, char sep, std::string& a, std::string& b, std::string& c) {
  const std::vector<std::string> p = SplitAt(v, sep);
  if (p.size() < 3) return false;
  a = p[0];
  b = p[1];
  c = p[2];
  return true;
}

}  // namespace

std::string TMsSqlDateFormatParser::TranslateFormat(std::string_view genericFormat) const {
  std::string s(genericFormat);
  // For example, "hh24:mi:ss.fff" becomes "hh:mi:ss.nnn".
  ReplaceAllIn(s, "hh24", "hh");
  ReplaceAllIn(s, "f", "n");
  return s;
}

void TMsSqlDateFormatParser::BuildConvertFormats() {
  // Each name here has a branch in ConvertFormatValue that compares the exact spelling, so the two
  // must be kept in step.
  for (const char* f :
       {"dd/mm/yyyy", "dd.mm.yyyy", "dd-mm-yyyy", "dd.mm.yyyy.", "yy.mm.dd", "yy/mm/dd", "dd/mm/yy", "dd.mm.yy",
        "dd-mm-yy", "mm/dd/yy", "mm-dd-yy", "mm.dd.yyyy hh24.mi.ss", "dd.mm.yyyy hh24:mi:ss",
        "yyyy_mm_dd_hh24:mi:ss", "yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss", "yyyy mm dd hh24:mi:ss",
        "dd.mm.yyyy. hh24:mi:ss", "dd/mm/yyyy hh24.mi", "dd-mm-yy hh24:mi", "yyyymmddhh24miss", "yyyymm", "yyyy-mm",
        "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR", "yyyy-mm-dd-hh24.mi.ss.ffffff",
        "yyyy/mm/dd AM hh:mi:ss", "dd/mm/yyyy hh:mi:ss AM", "mm/dd/yy hh:mi AM", "mm/dd/yy hh:mi:ss AM",
        "mm/dd/yy hh24:mi:ss", "dd mon yy", "dd-mon-yy", "dd mon yyyy", "dd mon yyyy hh24:mi:ss:fff",
        "dy, dd mon yyyy", "dy, dd mon yyyy hh24:mi:ss TZR", "dy mon dd yyyy hh24:mi:ss GMTTZR",
        "dy mon dd hh24:mi:ss TZR yyyy", "dd/mon/yyyy:hh24:mi:ss TZR", "yyyy-mm-dd hh24:mi:ss UTC"})
    AddConvertFormat(f);
}

void TMsSqlDateFormatParser::ConvertFormatValue() {
  std::string& v = FValue;
  const std::string& f = FCurrentFormat;
  const size_t L = v.size();
  std::string a, b, c;
  if (f == "dd/mm/yyyy" || f == "dd.mm.yyyy" || (f == "dd-mm-yyyy" && L == 10)) {
    // The character at index 2 of the format is its separator, so one branch serves all three
    // spellings: "6/1/2020" becomes "2020-1-6". A dashed value that is not ten characters long
    // matches no later branch and stays unchanged.
    if (Parts3(v, f[2], a, b, c)) v = c + "-" + b + "-" + a;
  } else if (f == "dd.mm.yyyy.") {
    DayMonthYearToIso(v, '.');
  } else if (f == "yy.mm.dd" || (f == "yy/mm/dd" && L == 8)) {
    // The rows for two-digit years without a time write the month first and the year last:
    // "20.01.06" becomes "01-06-2020". The fixed "20" puts every such year in 2000 to 2099.
    if (Parts3(v, f[2], a, b, c)) v = b + "-" + c + "-20" + a;
  } else if (f == "dd/mm/yy" || f == "dd.mm.yy" || (f == "dd-mm-yy" && L == 8)) {
    if (Parts3(v, f[2], a, b, c)) v = b + "-" + a + "-20" + c;
  } else if (f == "mm/dd/yy" || (f == "mm-dd-yy" && L == 8)) {
    if (Parts3(v, f[2], a, b, c)) v = a + "-" + b + "-20" + c;
  } else if (f == "mm.dd.yyyy hh24.mi.ss" || f == "dd.mm.yyyy hh24:mi:ss" || f == "yyyy_mm_dd_hh24:mi:ss" ||
             f == "yyyy_mm_dd hh24:mi:ss" || f == "yyyy_mm_dd hh24_mi_ss" || f == "dd.mm.yyyy. hh24:mi:ss" ||
             f == "yyyymmddhh24miss" || f == "yyyymm" || f == "yyyy:mm:dd" || f == "yyyy:mm:dd hh24:mi:ss" ||
             f == "yyyy:mm:dd hh24:mi:ssTZR") {
    // The access flag must be true, because the rows "yyyy_mm_dd hh24:mi:ss" and "yyyy_mm_dd
    // hh24_mi_ss" are skipped without it. The result can be ignored since all formats of this
    // branch have a row.
    ConvertAccessValue(v, f, true);
  } else if (f == "dd/mm/yyyy hh24.mi") {
    std::string d = Before(v, " ");
    if (DayMonthYearToIso(d, '/')) v = d + " " + ReplaceFirst(After(v, " "), ".", ":");
  } else if (f == "dd-mm-yy hh24:mi") {
    if (Parts3(Before(v, " "), '-', a, b, c)) v = "20" + c + "-" + b + "-" + a + " " + After(v, " ");
  } else if (f == "yyyy mm dd hh24:mi:ss") {
    // The first two blanks belong to the date; the third stays to separate it from the time.
    v = ReplaceFirst(ReplaceFirst(v, " ", "-"), " ", "-");
  } else if (f == "yyyy-mm") {
    v += "-01";
  } else if (f == "yyyy-mm-dd-hh24.mi.ss.ffffff") {
    // Characters 12 to 19 are the time and get colons, while the fraction from character 20 on
    // keeps its full stop: "2020-01-06-10.20.30.123456" becomes "2020-01-06 10:20:30.123456".
    if (L > 20) v = Chars(v, 1, 10) + " " + ReplaceAll(Chars(v, 12, 19), ".", ":") + CharsFrom(v, 20);
  } else if (f == "yyyy/mm/dd AM hh:mi:ss") {
    if (L > 20) {
      const std::string d = Before(After(v, " "), " ");
      // The word between the first two blanks moves to the end, so "2020/01/06 AM 10:20:30" ends
      // in "10:20:30 AM". It is empty when there is no second blank or the two are adjacent, and
      // then nothing is moved.
      if (!d.empty()) v = ReplaceAll(v, d, " ") + " " + d;
    }
  } else if (f == "dd/mm/yyyy hh:mi:ss AM") {
    std::string d = Before(v, " ");
    if (DayMonthYearToIso(d, '/')) v = d + " " + After(v, " ");
  } else if (f == "mm/dd/yy hh:mi AM" || f == "mm/dd/yy hh:mi:ss AM" || f == "mm/dd/yy hh24:mi:ss") {
    const std::string month = Before(v, "/");
    const std::string rest = After(v, "/");
    const std::string day = Before(rest, "/");
    const std::string rest2 = After(rest, "/");
    // The text is peeled from the left, so parts of one digit work too: "1/6/20 10:20 AM" becomes
    // "2020-1-6 10:20 AM".
    v = "20" + Before(rest2, " ") + "-" + month + "-" + day + " " + After(rest2, " ");
  } else if (f == "dd mon yy" || f == "dd mon yyyy") {
    const std::vector<std::string> w = Words(v);
    // The month is still a word at this point, as in "2020-jan-06", and NormalizeValue turns it
    // into a number.
    if (w.size() >= 3) v = (f == "dd mon yy" ? "20" : "") + w[2] + "-" + w[1] + "-" + w[0];
  } else if (f == "dd-mon-yy") {
    if (Parts3(v, '-', a, b, c)) v = "20" + c + "-" + b + "-" + a;
  } else if (f == "dd mon yyyy hh24:mi:ss:fff") {
    const std::vector<std::string> w = Words(v);
    if (w.size() >= 3) v = w[2] + "-" + w[1] + "-" + w[0] + " " + AfterWords(v, 3);
  } else if (f == "dy, dd mon yyyy" || f == "dy, dd mon yyyy hh24:mi:ss TZR") {
    const std::string day = Before(v, ",");
    const std::string rest = Trim(After(v, ","));
    const std::vector<std::string> w = Words(rest);
    if (w.size() >= 3) {
      // The comma goes and the day name stays in front for StripDayName: "Mon, 06 Jan 2020"
      // becomes "Mon 2020-Jan-06".
      v = day + " " + w[2] + "-" + w[1] + "-" + w[0];
      const std::string tail = AfterWords(rest, 3);
      if (f != "dy, dd mon yyyy" && !tail.empty()) v += " " + tail;
    }
  } else if (f == "dy mon dd yyyy hh24:mi:ss GMTTZR") {
    const std::vector<std::string> w = Words(v);
    if (w.size() >= 4)
      v = w[0] + " " + w[3] + "-" + w[1] + "-" + w[2] + " " + ReplaceFirst(AfterWords(v, 4), "GMT", "");
  } else if (f == "dy mon dd hh24:mi:ss TZR yyyy") {
    std::string r, z, y;
    if (SplitZoneAndYear(v, r, z, y) && r.size() >= 8) {
      const std::string t = r.substr(r.size() - 8);
      r = ReplaceFirst(r, t, " ");
      const std::vector<std::string> w = Words(r);
      // The zone is not written back, unlike in the Access rewrite: "Mon Jan 06 10:20:30 +0800
      // 2020" becomes "Mon 2020-Jan-06 10:20:30". The trim removes the blanks left where the time
      // was cut out.
      if (w.size() >= 3) v = w[0] + " " + y + "-" + w[1] + "-" + Trim(AfterWords(r, 2)) + " " + t;
    }
  } else if (f == "dd/mon/yyyy:hh24:mi:ss TZR") {
    v = ReplaceFirst(v, ":", " ");
  } else if (f == "yyyy-mm-dd hh24:mi:ss UTC") {
    v = ReplaceFirst(v, "UTC", "");
  }
}

void TMsSqlDateFormatParser::NormalizeValue() {
  // The steps share FValue, each working on what the one before left. Local month names become
  // English before the step that turns them into numbers.
  NormalizeMonthNames();
  MonthNamesToNumbers();
  NormalizeAmPm();
  UnwrapIsoDate();
  UpperCaseLiterals();
  StripTimeZone();
  StripDayName();
}
