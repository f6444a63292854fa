#include "UDateFormatParser.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Case-insensitive (ASCII) substring search.
bool ContainsNoCase(std::string_view s, std::string_view what) {
  if (what.empty()) return true;
  if (what.size() > s.size()) return false;
  for (size_t i = 0; i + what.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && LowerAscii(s[i + k]) == LowerAscii(what[k])) ++k;
    if (k == what.size()) return true;
  }
  return false;
}

bool InListNoCase(const std::vector<std::string>& list, std::string_view s) {
  for (const std::string& item : list)
    if (SameText(item, s)) return true;
  return false;
}

void TrimRightIn(std::string& s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  s.resize(n);
}

void TrimIn(std::string& s) {
  TrimRightIn(s);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  s.erase(0, i);
}

// Whether text ends with a clock time: ":" followed by digits, optionally a
// fraction of the seconds ("10:20:30", "10:20:30.123").
bool EndsWithTime(std::string_view text) {
  size_t n = text.size();
  size_t digits = 0;
  while (n > 0 && IsDigit(text[n - 1])) --n, ++digits;
  if (digits == 0) return false;
  if (n > 0 && (text[n - 1] == '.' || text[n - 1] == ',')) {
    --n;
    digits = 0;
    while (n > 0 && IsDigit(text[n - 1])) --n, ++digits;
    if (digits == 0) return false;
  }
  return n > 0 && text[n - 1] == ':';
}

int DigitsValue(std::string_view s, const TRegexGroup& g) {
  int v = 0;
  for (int64_t i = 0; i < g.Length; ++i) v = v * 10 + (s[static_cast<size_t>(g.Start + i)] - '0');
  return v;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The roles the capture groups of a table row play, taken from the row's
// expression pieces.
enum class TPart { Other, Century, Year4, Year2, Month, MonthName, Day, Hour, Minute, Second, Fraction, AmPm };

}  // namespace

// --- lookup hashing -------------------------------------------------------

size_t TDateFormatParser::TCaseHash::operator()(std::string_view s) const {
  size_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(LowerAscii(c));
    h *= 1099511628211ull;
  }
  return h;
}

bool TDateFormatParser::TCaseEqual::operator()(std::string_view a, std::string_view b) const {
  return SameText(a, b);
}

// --- construction ---------------------------------------------------------

TDateFormatParser::TDateFormatParser(const TDateLocaleFacts& facts)
    : FLocaleTranslator(facts), FFractionRegex(R"(([\:|\.]\d{1,9})\s?[A|a|P|p]?[M|m]?$)"),
      FOffsetRegex(R"([+-](\d{1,2})(?::?(\d{2}))?$)") {}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::Init() {
  const int64_t n = FDetector.Count();
  for (int64_t i = 0; i < n; ++i) {
    FFormatRowsExact.emplace(FDetector.Format(i), i);
    FFormatRowsCaseless.emplace(FDetector.Format(i), i);
  }
  // Two generic formats may translate to the same database format: the entry
  // keeps the place of the first and maps back to the last.
  for (int64_t i = 0; i < n; ++i) {
    std::string db = TranslateFormat(FDetector.Format(i));
    FDbFormatsExact[db] = i;
    auto it = FDbFormatsCaseless.find(db);
    if (it != FDbFormatsCaseless.end()) {
      it->second = i;
    } else {
      FDbFormatNames.push_back(db);
      FDbFormatsCaseless.emplace(std::move(db), i);
    }
  }
  BuildConvertFormats();
  FFormatChoices.Clear();
  FFormatChoices.Add(DateFormats::AutoDetect);
  for (const std::string& name : FDbFormatNames) FFormatChoices.Add(name);
}

// --- formats --------------------------------------------------------------

std::string TDateFormatParser::TranslateFormat(std::string_view genericFormat) const {
  return std::string(genericFormat);
}

std::string TDateFormatParser::GetDefaultFormat() const { return TranslateFormat(DateFormats::DefaultFormat); }

std::string TDateFormatParser::TranslateIsoFormat(std::string_view format) const {
  if (ContainsNoCase(format, "ISODATE")) return TranslateFormat("yyyy-mm-ddThh24:mi:ss.fffTZR");
  return TranslateFormat(format);
}

std::string TDateFormatParser::GetSqlDateFormat(std::string_view format, TFieldType) const {
  return std::string(format);
}

std::string TDateFormatParser::SqlFormatBase(std::string_view format) const {
  if (!ContainsNoCase(format, "ISODATE") && FDbFormatsExact.count(std::string(format)) > 0)
    return std::string(format);
  return TranslateIsoFormat(format);
}

void TDateFormatParser::ReplaceFractionRuns(std::string& format, std::string (*replacement)(int n)) {
  for (int n = 12; n >= 1; --n) {
    const size_t p = format.find(std::string(static_cast<size_t>(n), 'f'));
    if (p != std::string::npos) format.replace(p, static_cast<size_t>(n), replacement(n));
  }
}

void TDateFormatParser::ReplaceAllIn(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    p += to.size();
  }
}

void TDateFormatParser::ReplaceFirstIn(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  const size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
}

int64_t TDateFormatParser::RowOfGeneric(std::string_view genericFormat) const {
  const std::string key(genericFormat);
  if (auto it = FFormatRowsExact.find(key); it != FFormatRowsExact.end()) return it->second;
  if (auto it = FFormatRowsCaseless.find(key); it != FFormatRowsCaseless.end()) return it->second;
  return -1;
}

int64_t TDateFormatParser::RowOfDbFormat(std::string_view dbFormat) const {
  const std::string key(dbFormat);
  if (auto it = FDbFormatsExact.find(key); it != FDbFormatsExact.end()) return it->second;
  if (auto it = FDbFormatsCaseless.find(key); it != FDbFormatsCaseless.end()) return it->second;
  return -1;
}

std::string TDateFormatParser::GenericFormatOf(std::string_view dbFormat) const {
  const int64_t row = RowOfDbFormat(dbFormat);
  return row < 0 ? std::string() : FDetector.Format(row);
}

std::string TDateFormatParser::FormatRegex(std::string_view genericFormat) const {
  const int64_t row = RowOfGeneric(genericFormat);
  return row < 0 ? std::string() : FDetector.Expression(row);
}

bool TDateFormatParser::FormatHasFraction(std::string_view genericFormat) {
  return Contains(genericFormat, "f") || Contains(genericFormat, DateFormats::IsoDate);
}

bool TDateFormatParser::FormatHasTimeZone(std::string_view genericFormat) {
  return Contains(genericFormat, "TZR") || Contains(genericFormat, DateFormats::IsoDate);
}

void TDateFormatParser::AddConvertFormat(std::string_view genericFormat) {
  if (!InListNoCase(FConvertFormats, genericFormat)) FConvertFormats.emplace_back(genericFormat);
}

bool TDateFormatParser::IsConvertFormat(std::string_view genericFormat) const {
  return InListNoCase(FConvertFormats, genericFormat);
}

// --- detection ------------------------------------------------------------

void TDateFormatParser::ResetFormatCaches() {
  FMonthFormats.clear();
  FAmPmFormats.clear();
}

std::string TDateFormatParser::DetectValueFormat(std::string_view value) {
  ResetFormatCaches();
  return FDetector.Detect(value);
}

std::string TDateFormatParser::DetectFormat(std::string_view value) {
  const std::string generic = DetectValueFormat(value);
  std::string db = TranslateFormat(generic);
  if (SameText(db, DateFormats::CannotDetectUpper)) return GetDefaultFormat();
  return db;
}

std::string TDateFormatParser::DetectColumn(const TSampleRows& rows, int64_t column, bool raw) {
  const std::string def = GetDefaultFormat();
  std::string answer = raw ? std::string(DateFormats::CannotDetectUpper) : def;
  if (rows.empty() || column < 0 || column >= static_cast<int64_t>(rows[0].size())) return answer;

  // Every usable value, normalised once.
  std::vector<std::string> usable;
  usable.reserve(rows.size());
  for (const TSampleRow& row : rows) {
    if (column >= static_cast<int64_t>(row.size()))
      throw Exception("List index out of bounds (" + std::to_string(column) + ")");
    const std::string& v = row[static_cast<size_t>(column)];
    if (v.empty()) continue;
    if (!raw) {
      if (UpperCase(v) == "N/A") continue;
    }
    answer = DetectValueFormat(v);
    std::string norm = TDateFormatDetector::Normalize(v);
    if (!norm.empty() && norm != "N/A") usable.push_back(std::move(norm));
  }

  // A format must fit every usable value: the first row of the table that
  // matches them all wins over the last value's own format.
  if (!usable.empty()) {
    for (int64_t r = 0; r < FDetector.Count(); ++r) {
      const bool all = std::all_of(usable.begin(), usable.end(),
                                   [&](const std::string& v) { return FDetector.MatchesNormalized(r, v); });
      if (all) {
        answer = FDetector.Format(r);
        break;
      }
    }
  }
  if (raw) return answer;
  if (SameText(answer, DateFormats::CannotDetectUpper)) return def;
  if (answer != def) return TranslateFormat(answer);
  return answer;
}

std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, int64_t column) {
  return DetectColumn(rows, column, false);
}

std::string TDateFormatParser::DetectColumnFormatRaw(const TSampleRows& rows, int64_t column) {
  return DetectColumn(rows, column, true);
}

// --- conversion -----------------------------------------------------------

const std::string& TDateFormatParser::ConvertValue(std::string_view value, std::string_view format) {
  FValue.assign(value.data(), value.size());
  if (value.empty()) return FValue;
  FGivenFormat.assign(format.data(), format.size());
  if (SameText(format, DateFormats::DetectPerRecord)) {
    const int64_t row = FDetector.DetectRow(FValue);
    if (row < 0)
      FCurrentFormat.assign(DateFormats::CannotDetect);
    else
      FCurrentFormat.assign(FDetector.Format(row));
  } else {
    const int64_t row = RowOfDbFormat(format);
    if (row >= 0)
      FCurrentFormat.assign(FDetector.Format(row));
    else
      FCurrentFormat.assign(format.data(), format.size());
  }
  if (IsConvertFormat(FCurrentFormat))
    ConvertFormatValue();
  else if (FCurrentFormat == DateFormats::ExcelDateTime || FCurrentFormat == DateFormats::ExcelDate ||
           FCurrentFormat == DateFormats::ExcelTime)
    ConvertExcelSerial();
  NormalizeValue();
  return FValue;
}

void TDateFormatParser::ConvertExcelSerial() {
  // The serial number is read digit by digit: the detector admits only
  // digits with a "." as decimal separator, whatever the user's locale.
  const std::string t = Trim(FValue);
  double serial = 0;
  bool ok = !t.empty();
  size_t i = 0;
  while (i < t.size() && IsDigit(t[i])) serial = serial * 10 + (t[i++] - '0');
  if (i < t.size() && t[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < t.size() && IsDigit(t[i])) {
      serial += (t[i++] - '0') * scale;
      scale /= 10;
    }
  }
  if (i != t.size()) ok = false;
  if (!ok) serial = 0;
  const double maxSerial = 2958465.99999;  // 9999-12-31
  if (serial > maxSerial) throw Exception("Invalid argument to date encode");
  // Whole milliseconds, so that 43831.5 is exactly noon.
  const double ms = std::round(serial * 86400000.0);
  const TDateTime dt = ms / 86400000.0;
  if (serial < 1)
    FValue = FormatDateTime("hh:nn:ss", dt);
  else if (Contains(FValue, "."))
    FValue = FormatDateTime("yyyy-mm-dd hh:nn:ss", dt);
  else
    FValue = FormatDateTime("yyyy-mm-dd", dt);
}

// --- value-rewriting steps ------------------------------------------------

bool TDateFormatParser::IsIsoDateFormat() const { return Contains(FCurrentFormat, DateFormats::IsoDate); }

bool TDateFormatParser::HasFraction() const { return FormatHasFraction(FCurrentFormat); }

void TDateFormatParser::StripFraction() {
  if (!HasFraction()) return;
  // The fraction is removed where it was found (an equal text earlier in the
  // value, such as the minutes of 10:30:30, stays).
  if (FFractionRegex.Match(FValue, FGroups))
    FValue.erase(static_cast<size_t>(FGroups[0].Start), static_cast<size_t>(FGroups[0].Length));
}

bool TDateFormatParser::HasTimeZone() const { return FormatHasTimeZone(FCurrentFormat); }

void TDateFormatParser::StripTimeZone() {
  if (!HasTimeZone()) return;
  const size_t n = FValue.size();
  if (n >= 2 && FValue[n - 1] == 'Z' && IsDigit(FValue[n - 2])) {
    FValue.pop_back();
  } else if (FOffsetRegex.Match(FValue, FGroups)) {
    // A signed offset counts only after a blank, a "GMT"/"UTC" word or a
    // clock time: the "-01" that ends a date is no offset.
    const auto sign = static_cast<size_t>(FGroups[0].Start);
    const std::string_view before(FValue.data(), sign);
    const bool placed = (sign > 0 && IsBlank(FValue[sign - 1])) || EndsWith(before, "GMT") ||
                        EndsWith(before, "UTC") || EndsWithTime(before);
    const int hours = DigitsValue(FValue, FGroups[1]);
    const int minutes = FGroups[2].Matched() ? DigitsValue(FValue, FGroups[2]) : 0;
    if (placed && hours <= 24 && minutes <= 59) FValue.resize(sign);
  }
  TrimRightIn(FValue);
  for (std::string_view word : {std::string_view("GMT"), std::string_view("UTC")}) {
    if (EndsWith(FValue, word)) {
      FValue.resize(FValue.find(word));
      TrimRightIn(FValue);
    }
  }
}

void TDateFormatParser::UnwrapIsoDate() {
  if (!IsIsoDateFormat()) return;
  static constexpr std::string_view KOpen = "ISODate(\"";
  static constexpr std::string_view KClose = "\")";
  const size_t a = FValue.find(KOpen);
  if (a == std::string::npos) {
    FValue.clear();
    return;
  }
  const size_t from = a + KOpen.size();
  const size_t b = FValue.find(KClose, from);
  if (b == std::string::npos) {
    FValue.clear();
    return;
  }
  FValue.erase(b);
  FValue.erase(0, from);
}

void TDateFormatParser::ReplaceTSeparator() {
  const size_t p = FValue.find('T');
  if (p != std::string::npos) FValue[p] = ' ';
}

void TDateFormatParser::StripZuluSuffix() {
  if (!FValue.empty() && FValue.back() == 'Z') FValue.pop_back();
}

bool TDateFormatParser::HasDayName() const { return Contains(FCurrentFormat, "dy"); }

void TDateFormatParser::StripDayName() {
  if (!HasDayName()) return;
  const size_t p = Contains(FCurrentFormat, "dy,") ? FValue.find(',') : FValue.find(' ');
  if (p == std::string::npos)
    FValue.clear();
  else
    FValue.erase(0, p + 1);
  TrimIn(FValue);
}

bool TDateFormatParser::NeedsAmPmTranslation() {
  if (InListNoCase(FAmPmFormats, FCurrentFormat)) return true;
  if (!Contains(FCurrentFormat, "AM")) return false;
  if (FLocaleTranslator.ContainsLocalAmPm(FValue)) {
    FAmPmFormats.push_back(FCurrentFormat);
    return true;
  }
  return false;
}

void TDateFormatParser::NormalizeAmPm() {
  if (NeedsAmPmTranslation()) FLocaleTranslator.ReplaceLocalAmPmIn(FValue);
}

bool TDateFormatParser::NeedsMonthTranslation() {
  if (InListNoCase(FMonthFormats, FCurrentFormat)) return true;
  if (ContainsNoCase(FCurrentFormat, "MON") && FLocaleTranslator.ContainsLocalMonthName(FValue)) {
    FMonthFormats.push_back(FCurrentFormat);
    return true;
  }
  return false;
}

void TDateFormatParser::NormalizeMonthNames() {
  if (NeedsMonthTranslation()) FLocaleTranslator.ReplaceLocalMonthNamesIn(FValue);
}

void TDateFormatParser::MonthNamesToNumbers() {
  if (ContainsNoCase(FCurrentFormat, "MON")) FLocaleTranslator.MonthNamesToNumbersIn(FValue);
}

// --- reading a value into a date-time -------------------------------------

TDateTime TDateFormatParser::StrToDateTime(std::string_view value, std::string_view format) const {
  (void)value;
  (void)format;
  return EncodeDateTime(1900, 1, 1);
}
