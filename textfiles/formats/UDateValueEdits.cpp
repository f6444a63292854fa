/*
 * Rewrites date text by cutting it into pieces and joining them in another order, with the edit
 * chosen by the exact spelling of the format. The pieces are moved as plain text and are not
 * tested for being numbers or a real date. The helpers return new strings, so a row can build its
 * result from the old value while assigning to that same value. A true result from the conversion
 * means that the format has a row, not that the value changed.
 */
#include "UDateValueEdits.h"

#include <vector>

#include "USysUtils.h"

namespace DateValueEdits {

std::string Chars(std::string_view v, size_t a, size_t b) {
  // A start beyond the text gives an empty result instead of the exception substr would throw. An
  // end beyond it is clipped: characters 5 to 8 of "202001" are "01".
  if (a < 1 || a > v.size() || b < a) return {};
  return std::string(v.substr(a - 1, b - a + 1));
}

std::string CharsFrom(std::string_view v, size_t a) { return a >= 1 && a <= v.size() ? std::string(v.substr(a - 1)) : ""; }

std::string Before(std::string_view v, std::string_view x) {
  const size_t p = v.find(x);
  return p == std::string_view::npos ? std::string() : std::string(v.substr(0, p));
}

std::string After(std::string_view v, std::string_view x) {
  const size_t p = v.find(x);
  return p == std::string_view::npos ? std::string() : std::string(v.substr(p + x.size()));
}

std::string ReplaceAll(std::string_view v, std::string_view from, std::string_view to) {
  return StringReplace(v, from, to, true);
}

std::string ReplaceFirst(std::string_view v, std::string_view from, std::string_view to) {
  return StringReplace(v, from, to, false);
}

namespace {

std::vector<std::string> Split(std::string_view v, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t p = v.find(sep, start);
    if (p == std::string_view::npos) {
      // Whatever follows the last separator is a part too, even when empty. An empty text gives
      // one part, and "06.01.2020." gives four.
      parts.emplace_back(v.substr(start));
      return parts;
    }
    parts.emplace_back(v.substr(start, p - start));
    start = p + 1;
  }
}

}  // namespace

bool DayMonthYearToIso(std::string& v, char sep) {
  const std::vector<std::string> p = Split(v, sep);
  // Parts after the third are ignored, which is how the closing full stop of "06.01.2020."
  // disappears. A time must be cut off before the call, or it would stay attached to the year and
  // land in the middle of the result.
  if (p.size() < 3) return false;
  v = p[2] + "-" + p[1] + "-" + p[0];
  return true;
}

bool SplitZoneAndYear(std::string_view v, std::string& rest, std::string& zone, std::string& year) {
  std::string_view t = v;
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // The words are taken from the end: "Mon Jan 06 10:20:30 +0800 2020" gives year "2020", zone
  // "+0800" and rest "Mon Jan 06 10:20:30". The year is stored before the second blank is looked
  // for, so the outputs count only after a true result.
  size_t p = t.rfind(' ');
  if (p == std::string_view::npos) return false;
  year = std::string(t.substr(p + 1));
  t = t.substr(0, p);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  p = t.rfind(' ');
  if (p == std::string_view::npos) return false;
  zone = std::string(t.substr(p + 1));
  t = t.substr(0, p);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  rest = std::string(t);
  return true;
}

bool ConvertAccessValue(std::string& v, const std::string& f, bool access) {
  // The length is taken before any edit. Rows that test it leave a value of another length
  // unchanged and still report true.
  const size_t L = v.size();
  if (f == "yyyy.mm.dd" || f == "dd.mm.yyyy") {
    v = ReplaceAll(v, ".", "-");
  } else if (f == "yyyymmdd") {
    if (L == 8) v = Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-" + Chars(v, 7, 8);
  } else if (f == "yyyymm") {
    v = Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-01";
  } else if (f == "yymmdd") {
    if (L == 6) v = Chars(v, 1, 2) + "-" + Chars(v, 3, 4) + "-" + Chars(v, 5, 6);
  } else if (f == "dd/mm/yy" || f == "dd.mm.yy" || f == "dd-mm-yy") {
    // The year keeps its two digits: "06/01/20" becomes "20-01-06".
    if (L == 8) v = Chars(v, 7, 8) + "-" + Chars(v, 4, 5) + "-" + Chars(v, 1, 2);
  } else if (f == "yy.mm.dd") {
    if (L == 8) v = ReplaceAll(v, ".", "-");
  } else if (f == "yy/mm/dd") {
    if (L == 8) v = ReplaceAll(v, "/", "-");
  } else if (f == "dd mon yy") {
    if (L > 8) {
      const std::string rest = After(v, " ");
      // The year is the last two characters and the month stays a word: "06 jan 20" becomes "20
      // jan 06".
      v = CharsFrom(v, L - 1) + " " + Trim(Before(rest, " ")) + " " + Trim(Before(v, " "));
    }
  } else if (f == "mon dd, yy") {
    if (L > 8) v = Trim(After(v, ",")) + " " + Trim(Before(v, " ")) + " " + Trim(Before(After(v, " "), ","));
  } else if (f == "yyyy-mm-ddThh24:mi:ss.fff") {
    v = ReplaceAll(v, "T", " ");
  } else if (f == "mm.dd.yyyy hh24.mi.ss") {
    // Only the separators change and the month stays first: "01.06.2020 10.20.30" becomes
    // "01/06/2020 10:20:30".
    v = ReplaceAll(Before(v, " "), ".", "/") + " " + ReplaceAll(After(v, " "), ".", ":");
  } else if (f == "dd.mm.yyyy hh24:mi:ss") {
    std::string d = Before(v, " ");
    if (DayMonthYearToIso(d, '.')) v = d + " " + After(v, " ");
  } else if (f == "yyyymmdd hh24:mi:ss") {
    const std::string d = Before(v, " ");
    v = Chars(d, 1, 4) + "-" + Chars(d, 5, 6) + "-" + Chars(d, 7, 8) + " " + After(v, " ");
  } else if (f == "yyyy_mm_dd_hh24:mi:ss") {
    // Each call takes the leftmost underscore still left, so the third one meets the underscore in
    // front of the time.
    v = ReplaceFirst(ReplaceFirst(ReplaceFirst(v, "_", "-"), "_", "-"), "_", " ");
  } else if (access && f == "yyyy_mm_dd hh24:mi:ss") {
    v = ReplaceFirst(ReplaceFirst(v, "_", "-"), "_", "-");
  } else if (access && f == "yyyy_mm_dd hh24_mi_ss") {
    v = ReplaceFirst(ReplaceFirst(ReplaceFirst(ReplaceFirst(v, "_", "-"), "_", "-"), "_", ":"), "_", ":");
  } else if (f == "yyyy-mm-dd-hh24.mi.ss.ffffff") {
    if (L > 18) v = Chars(v, 1, 10) + " " + CharsFrom(v, 12);
  } else if (f == "yyyy-mm-dd hh24.mi.ss.ff") {
    if (L > 21) v = Chars(v, 1, 19);
  } else if (f == "yyyy.mm.dd hh24:mi:ss.fff") {
    // The fraction is cut off first, so the only full stops left to replace are those of the date.
    if (L > 21) v = ReplaceAll(Chars(v, 1, 19), ".", "-");
  } else if (f == "yyyymmddhh24miss") {
    v = Chars(v, 1, 4) + "-" + Chars(v, 5, 6) + "-" + Chars(v, 7, 8) + " " + Chars(v, 9, 10) + ":" + Chars(v, 11, 12) +
        ":" + Chars(v, 13, 14);
  } else if (f == "dd.mm.yyyy.") {
    DayMonthYearToIso(v, '.');
  } else if (f == "dd.mm.yyyy. hh24:mi:ss") {
    std::string d = Before(v, " ");
    if (DayMonthYearToIso(d, '.')) v = d + " " + After(v, " ");
  } else if (f == "yyyy:mm:dd") {
    v = ReplaceAll(v, ":", "-");
  } else if (f == "yyyy:mm:dd hh24:mi:ss" || f == "yyyy:mm:dd hh24:mi:ssTZR") {
    v = ReplaceAll(Before(v, " "), ":", "-") + " " + After(v, " ");
  } else if (f == "dy mon dd hh24:mi:ss TZR yyyy") {
    // The zone is taken as a word, so "+08:00" is cut as whole as "+0800".
    std::string r, z, y;
    if (!SplitZoneAndYear(v, r, z, y) || r.size() < 8) return true;
    // The time is the last eight characters of the rest. With it taken out, the year is put behind
    // the day, and "Mon Jan 06 10:20:30 +0800 2020" becomes "Mon Jan 06  2020 10:20:30", followed
    // by the zone when access is set.
    const std::string t = r.substr(r.size() - 8);
    r = ReplaceFirst(r, t, " ");
    v = r + y + " " + t;
    if (access) v += " " + z;
  } else if (access && f == "dd/mon/yyyy:hh24:mi:ss TZR") {
    // Only the first colon separates date and time; those inside the time come after it and are
    // kept.
    v = Before(v, ":") + " " + After(v, ":");
  } else if (access && f == "yyyy-mm-dd hh24:mi:ss UTC") {
    v = Before(v, " UTC");
  } else {
    return false;
  }
  return true;
}

}  // namespace DateValueEdits
