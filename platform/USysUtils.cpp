/*
 * Turns calendar fields into day numbers and back, and converts, compares and edits short texts.
 * Encoding checks its fields, counts days with the civil-date helpers and adds the time as a
 * fraction; formatting decodes the number first, then walks the pattern once from left to right.
 * Letter case is folded by two ASCII-only helpers, so comparing and pattern matching do not depend
 * on the locale. The parsers with a default value rest on the Try functions, which leave their
 * output untouched on failure.
 */
#include "USysUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "UCharUtils.h"

namespace {

// Days from 0001-01-01 (proleptic Gregorian) for a civil date; from the
// well-known days-from-civil algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day falls at the end of its year; January and
  // February belong to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // lands in era -1, and yoe stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080, so 4 * 146097 +
  // 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

// The inverse of DaysFromCivil: it splits the day count into 400-year eras, then into a year and a
// month that count from March, and shifts back at the end.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days are taken out before dividing by 365. For the last day of an era, 146096, this
  // gives 145999 / 365 = 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

const int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a day number

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Bytes of multi-byte UTF-8 characters pass through unchanged, and the length of a text stays the
// same.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The check also keeps the table index in range.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& out) {
  // The month is tested before DaysInMonth is asked, and out is written only when every field is
  // valid.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  // DaysFromCivil counts from 1970, so the shift moves the origin to 1899-12-30: noon on
  // 1970-01-01 becomes 25569.5.
  const double days = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
  const double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
  // Day numbers before 1899-12-30 carry the time as a positive fraction away
  // from zero (the usual day-number convention).
  out = days >= 0 ? days + frac : days - frac;
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  TDateTime dt;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, dt))
    throw Exception("Invalid argument to date encode");
  return dt;
}

TDateTimeParts DecodeDateTime(TDateTime dt) {
  TDateTimeParts p;
  double whole = std::trunc(dt);
  // The fraction counts as time of day regardless of sign, matching the encoder: -1.5 is noon on
  // 1899-12-29.
  double frac = std::fabs(dt - whole);
  int64_t ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
  if (ms >= 86400000) {  // rounding reached the next day
    ms -= 86400000;
    whole += dt >= 0 ? 1 : -1;
  }
  CivilFromDays(static_cast<int64_t>(whole) - kUnixEpochDay, p.Year, p.Month, p.Day);
  // 3661001 ms splits into 1 hour, 1 minute, 1 second and 1 ms.
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MilliSecond = static_cast<int>(ms % 1000);
  return p;
}

// Gives local time. The milliseconds come from the clock reading itself, since std::tm stops at
// seconds.
TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // std::tm may report second 60 for a leap second, which the encoder would reject with an
  // exception; it is held at 59.
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        std::min(tm.tm_sec, 59), static_cast<int>(ms % 1000));
}

// The steady clock does not follow changes to the system time, so only differences between two
// readings carry meaning.
int64_t GetTickCount64() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string FormatDateTime(std::string_view pat, TDateTime dt) {
  const TDateTimeParts p = DecodeDateTime(dt);
  std::string out;
  out.reserve(pat.size() + 8);
  // Tells minutes from months for "m" and "mm". Separators leave it set, so in "hh:mm" the colon
  // does not break the link to the hour.
  bool afterHour = false;
  // Looked up in advance, because the hour usually stands before the marker that switches it to
  // 12-hour form.
  const bool hasAmPm = [&] {
    std::string lp = LowerCase(pat);
    return lp.find("ampm") != std::string::npos || lp.find("am/pm") != std::string::npos;
  }();
  char buf[16];
  size_t i = 0;
  // Measures the run of one letter from i on, in either case; c must be given in lower case.
  auto count = [&](char c) {
    size_t n = 0;
    while (i + n < pat.size() && Lower(pat[i + n]) == c) ++n;
    return n;
  };
  while (i < pat.size()) {
    const char c = pat[i];
    const char lc = Lower(c);
    if (c == '"' || c == '\'') {
      size_t j = pat.find(c, i + 1);
      // An unclosed quote takes the rest of the pattern; i then ends past the size, which stops
      // the loop.
      if (j == std::string_view::npos) j = pat.size();
      out.append(pat.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    if (lc == 'a' && StartsText("ampm", pat.substr(i))) {
      out += p.Hour < 12 ? "AM" : "PM";
      i += 4;
      continue;
    }
    if (lc == 'a' && StartsText("am/pm", pat.substr(i))) {
      out += p.Hour < 12 ? "am" : "pm";
      i += 5;
      continue;
    }
    if (lc == 'y') {
      size_t n = count('y');
      if (n <= 2) std::snprintf(buf, sizeof buf, "%02d", p.Year % 100);
      else std::snprintf(buf, sizeof buf, "%04d", p.Year);
      out += buf;
      i += n;
      afterHour = false;
      continue;
    }
    if (lc == 'm') {
      size_t n = count('m');
      // Three or more letters give a month name even after an hour.
      if (afterHour && n <= 2) {
        std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", p.Minute);
        out += buf;
      } else if (n >= 4) {
        out += kLongMonths[p.Month - 1];
      } else if (n == 3) {
        out += kShortMonths[p.Month - 1];
      } else {
        std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", p.Month);
        out += buf;
      }
      i += n;
      afterHour = false;
      continue;
    }
    if (lc == 'd') {
      size_t n = count('d');
      std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", p.Day);
      out += buf;
      i += n;
      afterHour = false;
      continue;
    }
    if (lc == 'h') {
      size_t n = count('h');
      int h = p.Hour;
      if (hasAmPm) {
        // Hour 0 and hour 12 both show as 12, hour 13 as 1.
        h = h % 12;
        if (h == 0) h = 12;
      }
      std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", h);
      out += buf;
      i += n;
      afterHour = true;
      continue;
    }
    if (lc == 'n') {
      size_t n = count('n');
      std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", p.Minute);
      out += buf;
      i += n;
      afterHour = false;
      continue;
    }
    if (lc == 's') {
      size_t n = count('s');
      std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", p.Second);
      out += buf;
      i += n;
      afterHour = false;
      continue;
    }
    if (lc == 'z') {
      size_t n = count('z');
      std::snprintf(buf, sizeof buf, n >= 3 ? "%03d" : "%d", p.MilliSecond);
      out += buf;
      i += n;
      continue;
    }
    // Whatever matches no field is copied, including an "a" that starts no marker.
    out += c;
    ++i;
  }
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes of 0x80 and above sort after ASCII even where char is signed.
    const unsigned char x = static_cast<unsigned char>(Lower(a[i]));
    const unsigned char y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is the start of the other, the shorter comes first: "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

std::string TrimLeft(std::string_view s) { return std::string(TrimLeftView(s)); }

std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool replaceAll,
                          bool ignoreCase) {
  // An empty search text matches everywhere and would never move pos forward.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  // Only the search uses the lowered copies; its offsets fit s because lowering keeps the length,
  // and the output keeps the original case.
  const std::string hay = ignoreCase ? LowerCase(s) : std::string();
  const std::string needle = ignoreCase ? LowerCase(from) : std::string();
  while (pos <= s.size()) {
    size_t hit = ignoreCase ? hay.find(needle, pos) : s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    // The search goes on behind the match, so inserted text is not searched again: "aaa" with "aa"
    // replaced by "b" gives "ba".
    pos = hit + from.size();
    if (!replaceAll) break;
  }
  if (pos <= s.size()) out.append(s.substr(pos));
  return out;
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

bool TryStrToInt64(std::string_view s, int64_t& out) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  // errno catches values outside 64 bits; the end test rejects trailing text such as "12a".
  if (errno != 0 || end != t.c_str() + t.size()) return false;
  out = v;
  return true;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

int StrToIntDef(std::string_view s, int def) {
  int64_t v;
  // The range is checked before narrowing: 3000000000 gives def, not a wrapped number.
  if (!TryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return def;
  return static_cast<int>(v);
}

bool TryStrToFloat(std::string_view s, double& out, char decimalSeparator) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  if (decimalSeparator != '.') {
    // With another separator a point is refused, so with ',' the text "1,5" is 1.5 but "1.5"
    // fails.
    if (t.find('.') != std::string::npos) return false;
    std::replace(t.begin(), t.end(), decimalSeparator, '.');
  }
  // strtod would also accept "inf", "nan" and hexadecimal forms; this filter keeps them out.
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (errno != 0 || end != t.c_str() + t.size()) return false;
  out = v;
  return true;
}

bool StrToBoolDef(std::string_view s, bool def) {
  int64_t n;
  // Numbers are tried before words, whole ones first; "0.5" fails here and is found true as a
  // float.
  if (TryStrToInt64(s, n)) return n != 0;
  double f;
  if (TryStrToFloat(s, f)) return f != 0.0;
  if (SameText(s, "True")) return true;
  if (SameText(s, "False")) return false;
  return def;
}

std::string BoolToStr(bool b) { return b ? "-1" : "0"; }
