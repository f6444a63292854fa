/*
 * Detects date formats, rewrites date texts for the database and reads them into date-times. Init
 * fills the lookup tables from the detector's rows and must run before any lookup. ConvertValue
 * sets FValue and FCurrentFormat, runs a rewrite for listed or Excel formats, then NormalizeValue,
 * whose steps change FValue in place and depend on their order. Reading goes another way:
 * RowToParts matches the value against a row and splits its groups into date parts, which its
 * callers check or encode. FGroups and FNormalized are shared buffers written even by const
 * methods, so one parser must not serve two threads at once.
 */
#include "UDateFormatParser.h"

#include "UCharUtils.h"

#include <algorithm>
#include <cmath>

namespace {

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
  // Digits behind a point or comma may be a fraction, so the count starts again for the seconds.
  // 10:20:30.123 is walked back over .123 and 30 to a colon and passes; 15.01.2024 is walked back
  // over .2024 and 01 to a point and fails.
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

// What a capture group of a table row holds.
enum class TPart { Other, Century, Year4, Year2, Month, MonthName, Day, Hour, Minute, Second, Fraction, AmPm };

// What each capture group of an expression holds, by the block whose
// expression it is; groups outside the blocks by their own text.
std::vector<uint8_t> GroupParts(std::string_view expr) {
  // Ties block names to date parts. A block left out here would come out as Other, and RowToParts
  // would ignore the digits it matched.
  static const std::pair<std::string_view, TPart> KBlockParts[] = {
      {"YEAR_4_REG", TPart::Year4},  {"YEAR_2_REG", TPart::Year2},     {"MONTH_D_REG", TPart::Month},
      {"MONTH_D_2_REG", TPart::Month}, {"MONTH_W_REG", TPart::MonthName}, {"DAY_REG", TPart::Day},
      {"DAY_2_REG", TPart::Day},     {"HOUR_REG", TPart::Hour},      {"MINUTE_REG", TPart::Minute},
      {"SECOND_REG", TPart::Second}, {"F3_REG", TPart::Fraction},    {"F6_REG", TPart::Fraction},
      {"F7_REG", TPart::Fraction},   {"F9_REG", TPart::Fraction}};
  std::vector<TPart> parts;
  size_t i = 0;
  bool hour = false, minute = false;
  while (i < expr.size()) {
    // A backslash takes the next character with it, so an escaped bracket is not counted as a
    // group.
    if (expr[i] == '\\') {
      i += 2;
      continue;
    }
    if (expr[i] == '[') {  // a character class holds no group
      i = expr.find(']', i + 1);
      if (i == std::string_view::npos) break;
      ++i;
      continue;
    }
    if (expr[i] != '(' || (i + 1 < expr.size() && expr[i + 1] == '?')) {
      ++i;
      continue;
    }
    const std::string_view rest = expr.substr(i);
    TPart part = TPart::Other;
    size_t length = 0;
    for (const auto& [name, p] : KBlockParts) {
      for (const TDateRegexBlock& b : TDateFormatDetector::Blocks()) {
        // The expression holds no block names any more, so a block is recognised by its text at
        // this place.
        if (b.Name == name && rest.substr(0, b.Expression.size()) == b.Expression) {
          part = p;
          length = b.Expression.size();
        }
      }
      if (length) break;
    }
    if (!length) {
      // A group outside the blocks ends at the first closing bracket, so it must not hold another
      // group.
      length = rest.find(')') + 1;
      const std::string_view g = rest.substr(0, length);
      if (g == "(19|20)")
        part = TPart::Century;
      else if (g == R"((\d))")
        part = TPart::Fraction;
      else if (g == R"(([^\d\s]*))")
        part = TPart::AmPm;
    }
    // Two digits after the seconds are a fraction, not a year; a second hour
    // and minute belong to a time-zone offset.
    if (part == TPart::Year2 && !parts.empty() && parts.back() == TPart::Second) part = TPart::Fraction;
    // For yyyy-mm-ddThh24:mi:ssTZR the list becomes Year4, Month, Day, Hour, Minute, Second,
    // Other, Other: the offset's digits must not overwrite the hour and minute of the time.
    if (part == TPart::Hour) {
      if (hour) part = TPart::Other;
      hour = true;
    }
    if (part == TPart::Minute) {
      if (minute) part = TPart::Other;
      minute = true;
    }
    parts.push_back(part);
    i += length;
  }
  std::vector<uint8_t> out;
  for (TPart p : parts) out.push_back(static_cast<uint8_t>(p));
  return out;
}

// Gives -1 for an empty text or a character that is not a digit, a value no date part can have.
// The groups read with it hold at most four digits, so it cannot overflow.
int ToInt(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return -1;
    v = v * 10 + (c - '0');
  }
  return s.empty() ? -1 : v;
}

// A spreadsheet serial number as a day number.
TDateTime SerialToDateTime(std::string_view text) {
  // Reads digits up to the first other character and reports no error, so the caller checks the
  // text. The whole part counts days, the fraction is a part of a day.
  double serial = 0;
  size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) serial = serial * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && IsDigit(text[i]); ++i, scale /= 10) serial += (text[i] - '0') * scale;
  }
  // Rounds to whole milliseconds, 86400000 to the day, to drop the error left by adding digit
  // after digit: 0.75 gives 64800000 of them, which is 18:00.
  return std::round(serial * 86400000.0) / 86400000.0;
}

}  // namespace

// --- lookup hashing -------------------------------------------------------

size_t TDateFormatParser::TCaseHash::operator()(std::string_view s) const {
  // Hashes the lower-case form because TCaseEqual ignores case: two keys it calls equal need the
  // same hash, or a lookup would miss.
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
    : FLocaleTranslator(facts), FFractionRegex(R"(\d{1,2}[:.]\d{1,2}[:.]\d{1,2}([:.]\d{1,9})\s?[AaPp]?[Mm]?$)"),
      FOffsetRegex(R"([+-](\d{1,2})(?::?(\d{2}))?$)") {}

TDateFormatParser::~TDateFormatParser() = default;

// Has to run once the object is complete: inside the base constructor a call of TranslateFormat or
// BuildConvertFormats would reach the base version and not the override.
void TDateFormatParser::Init() {
  const int64_t n = FDetector.Count();
  for (int64_t i = 0; i < n; ++i) {
    FFormatRowsExact.emplace(FDetector.Format(i), i);
    FFormatRowsCaseless.emplace(FDetector.Format(i), i);
  }
  // Two generic formats may translate to the same database format: the entry
  // keeps the place of the first and maps back to the last. Formats that
  // differ in letter case are different formats (MySQL's %Y and %y), each
  // with its own entry; the case-insensitive map only resolves a format
  // stored in another letter case.
  for (int64_t i = 0; i < n; ++i) {
    std::string db = TranslateFormat(FDetector.Format(i));
    // Kept for each row, because the maps below remember only one row for a database format while
    // RowsOfFormat needs them all.
    FRowDbFormats.push_back(db);
    if (FDbFormatsExact.find(db) == FDbFormatsExact.end()) FDbFormatNames.push_back(db);
    FDbFormatsExact[db] = i;
    FDbFormatsCaseless[db] = i;
  }
  FGroupParts.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) FGroupParts.push_back(GroupParts(FDetector.Expression(i)));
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
  // ISODate is the name of a wrapper and no pattern, so the full shape of a date inside it is
  // translated in its place.
  if (ContainsNoCase(format, "ISODATE")) return TranslateFormat("yyyy-mm-ddThh24:mi:ss.fffTZR");
  return TranslateFormat(format);
}

std::string TDateFormatParser::GetSqlDateFormat(std::string_view format, TFieldType) const {
  return std::string(format);
}

std::string TDateFormatParser::SqlFormatBase(std::string_view format) const {
  // A format already in the database's notation passes as it is; generic and unknown ones are
  // translated. An ISODate name is translated even when it is a known database format.
  if (!ContainsNoCase(format, "ISODATE") && FDbFormatsExact.find(format) != FDbFormatsExact.end())
    return std::string(format);
  return TranslateIsoFormat(format);
}

void TDateFormatParser::ReplaceFractionRuns(std::string& format, std::string (*replacement)(int n)) {
  // The longest run goes first: fff is replaced whole at 3, whereas a start at 1 would take its
  // first letter alone. The replacement must not contain a lower-case f, since a later pass for a
  // shorter run would find it again.
  for (int n = 12; n >= 1; --n) {
    const size_t p = format.find(std::string(static_cast<size_t>(n), 'f'));
    if (p != std::string::npos) format.replace(p, static_cast<size_t>(n), replacement(n));
  }
}

void TDateFormatParser::ReplaceAllIn(std::string& s, std::string_view from, std::string_view to) {
  // An empty text is found at every position, and the loop would never end.
  if (from.empty()) return;
  size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    // Goes on behind the inserted text, so a replacement that contains the searched text is not
    // replaced again.
    p += to.size();
  }
}

void TDateFormatParser::ReplaceFirstIn(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  const size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
}

int64_t TDateFormatParser::RowOfGeneric(std::string_view genericFormat) const {
  const std::string_view key = genericFormat;
  if (auto it = FFormatRowsExact.find(key); it != FFormatRowsExact.end()) return it->second;
  if (auto it = FFormatRowsCaseless.find(key); it != FFormatRowsCaseless.end()) return it->second;
  return -1;
}

int64_t TDateFormatParser::RowOfDbFormat(std::string_view dbFormat) const {
  const std::string_view key = dbFormat;
  // Exact case first, as %Y and %y are different formats. Where rows share a format this is the
  // last of them.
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
  // In the table's formats a lower-case f stands only for a fraction digit. ISODate counts too,
  // since the date inside it may have a fraction.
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
  // A translation may have upper-cased the text Cannot Detect, so it is compared without regard to
  // case; the default format then takes its place.
  if (SameText(db, DateFormats::CannotDetectUpper)) return GetDefaultFormat();
  return db;
}

std::string TDateFormatParser::DetectColumn(const TSampleRows& rows, int64_t column, bool raw) {
  const std::string def = GetDefaultFormat();
  std::string answer = raw ? std::string(DateFormats::CannotDetectUpper) : def;
  // Only the first row is asked whether the column exists; a later row that is too short raises an
  // exception below.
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
      // N/A marks a missing value. Raw mode does not skip it here, but the test below keeps it out
      // of the common search as well.
      if (UpperCase(v) == "N/A") continue;
    }
    // The last value read here leaves its format as the answer, for the case that no row fits all
    // values.
    answer = DetectValueFormat(v);
    std::string norm = TDateFormatDetector::Normalize(v);
    if (!norm.empty() && norm != "N/A") usable.push_back(std::move(norm));
  }

  // A format must fit every usable value: the first row of the table that
  // matches them all wins over the last value's own format.
  if (!usable.empty()) {
    // With 01/02/2024 and 13/02/2024 the row mm/dd/yyyy fits the first value only, so the search
    // goes on to dd/mm/yyyy, which fits both.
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
  // When no value was looked at, answer still is the default, which must not be translated a
  // second time.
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

TDateFormatParser::TResolvedFormat TDateFormatParser::ResolveFormat(std::string_view format) const {
  TResolvedFormat f = ResolveForConversion(format);
  // The rows serve reading only, and finding them scans the table, so ConvertValue by name does
  // without them. Per-record formats leave the list empty, which makes ReadValueOfFormat detect
  // each value.
  if (!f.PerRecord) RowsOfFormat(format, f.Rows);
  return f;
}

TDateFormatParser::TResolvedFormat TDateFormatParser::ResolveForConversion(std::string_view format) const {
  TResolvedFormat f;
  f.Given.assign(format.data(), format.size());
  f.PerRecord = SameText(format, DateFormats::DetectPerRecord);
  if (!f.PerRecord) {
    const int64_t row = RowOfDbFormat(format);
    // An unknown format is kept as given, so the later steps test its own text for zone, fraction
    // or day name.
    f.Current = row >= 0 ? FDetector.Format(row) : f.Given;
    f.Convert = IsConvertFormat(f.Current);
    f.Excel = f.Current == DateFormats::ExcelDateTime || f.Current == DateFormats::ExcelDate ||
              f.Current == DateFormats::ExcelTime;
  }
  return f;
}

const std::string& TDateFormatParser::ConvertValue(std::string_view value, std::string_view format) {
  return ConvertValue(value, ResolveForConversion(format));
}

const std::string& TDateFormatParser::ConvertValue(std::string_view value, const TResolvedFormat& format) {
  // The result is a reference to this buffer, so the next call overwrites it and callers that keep
  // it need a copy.
  FValue.assign(value.data(), value.size());
  if (value.empty()) return FValue;
  FGivenFormat.assign(format.Given);
  bool convert = format.Convert, excel = format.Excel;
  if (format.PerRecord) {
    const int64_t row = FDetector.DetectRow(FValue);
    if (row < 0)
      FCurrentFormat.assign(DateFormats::CannotDetect);
    else
      FCurrentFormat.assign(FDetector.Format(row));
    convert = IsConvertFormat(FCurrentFormat);
    excel = FCurrentFormat == DateFormats::ExcelDateTime || FCurrentFormat == DateFormats::ExcelDate ||
            FCurrentFormat == DateFormats::ExcelTime;
  } else {
    FCurrentFormat.assign(format.Current);
  }
  if (convert)
    ConvertFormatValue();
  else if (excel)
    ConvertExcelSerial();
  NormalizeValue();
  return FValue;
}

void TDateFormatParser::ConvertExcelSerial() {
  // The serial number is read digit by digit: the detector admits only
  // digits with a "." as decimal separator, whatever the user's locale.
  // Anything else reads as 0.
  const std::string t = Trim(FValue);
  bool number = !t.empty() && t != ".";
  int dots = 0;
  for (char c : t) {
    if (c == '.') ++dots;
    else if (!IsDigit(c)) number = false;
  }
  const TDateTime dt = number && dots <= 1 ? SerialToDateTime(t) : 0.0;
  if (dt >= 2958466.0) throw Exception("Invalid argument to date encode");  // after 9999-12-31
  // 45306.5 becomes 2024-01-15 12:00:00 and 45306 only 2024-01-15, while 0.75 becomes 18:00:00.
  // The point is looked for in the text, so 45306.0 keeps its midnight.
  if (dt < 1)
    FValue = FormatDateTime("hh:nn:ss", dt);
  else if (Contains(FValue, "."))
    FValue = FormatDateTime("yyyy-mm-dd hh:nn:ss", dt);
  else
    FValue = FormatDateTime("yyyy-mm-dd", dt);
}

// --- value-rewriting steps ------------------------------------------------

bool TDateFormatParser::IsIsoDateFormat() const { return Contains(FCurrentFormat, DateFormats::IsoDate); }

bool TDateFormatParser::HasFraction() const { return FormatHasFraction(FCurrentFormat); }

// From 10:20:30.123 PM only .123 is taken out.
void TDateFormatParser::StripFraction() {
  if (!HasFraction()) return;
  // Only digits behind a whole clock time (hours, minutes and seconds) are a
  // fraction: the seconds of a time without one stay. The fraction is
  // removed where it was found, and an AM/PM designator behind it stays, so
  // 3 PM stays 3 PM.
  if (FFractionRegex.Match(FValue, FGroups))
    FValue.erase(static_cast<size_t>(FGroups[1].Start), static_cast<size_t>(FGroups[1].Length));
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
    // In 2024-01-15 10:20:30+02:00 the text before the sign ends with a clock time, hours are 2
    // and minutes 0, so the value is cut to 2024-01-15 10:20:30.
    if (placed && hours <= 24 && minutes <= 59) FValue.resize(sign);
  }
  TrimRightIn(FValue);
  // The word may stand before an offset cut just now: 10:20:30 GMT+0200 is 10:20:30 GMT here and
  // ends as 10:20:30.
  for (std::string_view word : {std::string_view("GMT"), std::string_view("UTC")}) {
    if (EndsWith(FValue, word)) {
      FValue.resize(FValue.find(word));
      TrimRightIn(FValue);
    }
  }
}

// Must come before the zone and Z steps, which look at the end of the value and would find the
// closing quote and bracket there.
void TDateFormatParser::UnwrapIsoDate() {
  if (!IsIsoDateFormat()) return;
  // The detector reads the word in any letter case; so does this.
  static constexpr std::string_view KOpen = "isodate(\"";
  static constexpr std::string_view KClose = "\")";
  size_t a = std::string::npos;
  for (size_t i = 0; i + KOpen.size() <= FValue.size(); ++i) {
    if (SameText(std::string_view(FValue).substr(i, KOpen.size()), KOpen)) {
      a = i;
      break;
    }
  }
  const size_t from = a == std::string::npos ? a : a + KOpen.size();
  const size_t b = a == std::string::npos ? a : FValue.find(KClose, from);
  // A value without the wrapper, or with one that is not closed, becomes empty.
  if (b == std::string::npos) {
    FValue.clear();
    return;
  }
  // The tail goes first: cutting the head would move the position b.
  FValue.erase(b);
  FValue.erase(0, from);
}

void TDateFormatParser::UpperCaseLiterals() {
  std::string& v = FValue;
  // Only a t between two digits is a separator, so the t in Oct stays. Starting at 1 and stopping
  // one short keeps both neighbours inside the text.
  for (size_t i = 1; i + 1 < v.size(); ++i)
    if (v[i] == 't' && IsDigit(v[i - 1]) && IsDigit(v[i + 1])) v[i] = 'T';
  const size_t n = v.size();
  if (n >= 2 && v[n - 1] == 'z' && IsDigit(v[n - 2])) v[n - 1] = 'Z';
  if (n >= 3) {
    for (std::string_view word : {std::string_view("UTC"), std::string_view("GMT")}) {
      if (SameText(std::string_view(v).substr(n - 3), word)) v.replace(n - 3, 3, word);
    }
  }
}

void TDateFormatParser::ReplaceTSeparator() {
  for (size_t p = 1; p + 1 < FValue.size(); ++p) {
    if (FValue[p] == 'T' && IsDigit(FValue[p - 1]) && IsDigit(FValue[p + 1])) {
      FValue[p] = ' ';
      return;
    }
  }
}

void TDateFormatParser::StripZuluSuffix() {
  // Works whatever the format: yyyy-mm-ddThh24:mi:ssZ has no TZR, so StripTimeZone leaves its Z to
  // this step.
  if (!FValue.empty() && FValue.back() == 'Z') FValue.pop_back();
}

bool TDateFormatParser::HasDayName() const { return Contains(FCurrentFormat, "dy"); }

void TDateFormatParser::StripDayName() {
  if (!HasDayName()) return;
  // With a comma in the format the name ends there: Mon, 15 Jan 2024 becomes 15 Jan 2024.
  // Otherwise, or when the value lacks the comma, it ends at the first blank.
  size_t p = Contains(FCurrentFormat, "dy,") ? FValue.find(',') : std::string::npos;
  if (p == std::string::npos) {
    // A leading blank would be taken for the end of the name.
    TrimIn(FValue);
    p = FValue.find(' ');
  }
  if (p != std::string::npos) FValue.erase(0, p + 1);
  TrimIn(FValue);
}

bool TDateFormatParser::NeedsAmPmTranslation() {
  // Once a local word was seen in a format, later values of it are translated without a new
  // search.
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
  TDateTime dt = 0;
  // A value that fits no row gives 1900-01-01; one that fits but names an impossible date raises
  // an exception instead.
  return StrToDateTimeOrNone(value, format, &dt) ? dt : EncodeDateTime(1900, 1, 1);
}

void TDateFormatParser::RowsOfFormat(std::string_view format, std::vector<int64_t>& rows) const {
  // The rows the format may stand for: its own generic row, then every row
  // translating to it (a database format can serve several rows, such as
  // fractions of any length), then a row of another letter case.
  rows.clear();
  if (const int64_t g = RowOfGeneric(format); g >= 0) rows.push_back(g);
  // The front entry is the generic row found above, if any; the test keeps it from being listed
  // twice.
  for (int64_t r = 0; r < FDetector.Count(); ++r)
    if (FRowDbFormats[static_cast<size_t>(r)] == format && (rows.empty() || rows.front() != r)) rows.push_back(r);
  if (rows.empty()) {
    if (const int64_t c = RowOfDbFormat(format); c >= 0) rows.push_back(c);
  }
}

bool TDateFormatParser::StrToDateTimeOrNone(std::string_view value, std::string_view format, TDateTime* out) const {
  std::vector<int64_t> rows;
  RowsOfFormat(format, rows);
  // A format the table does not know: the value names its own.
  if (rows.empty()) {
    if (const int64_t d = FDetector.DetectRow(value); d >= 0) rows.push_back(d);
  }
  TDateTime dt = 0;
  for (int64_t r : rows) {
    // The first row that fits decides. If it gives an impossible date, the exception ends the
    // search and later rows are not tried.
    if (RowToDateTime(r, value, 0, dt)) {
      if (out) *out = dt;
      return true;
    }
  }
  return false;
}

bool TDateFormatParser::IsValueOfFormat(std::string_view value, std::string_view format) const {
  try {
    return StrToDateTimeOrNone(value, format);
  } catch (const std::exception&) {
    return false;
  }
}

TDateFormatParser::TDetectedDate TDateFormatParser::ReadValueOfFormat(std::string_view value,
                                                                     const TResolvedFormat& format,
                                                                     TValueParts& out) const {
  // None means the row does not fit, Impossible that it fits but no such date exists.
  auto read = [&](int64_t row) {
    if (!RowToParts(row, value, 0, out)) return TDetectedDate::None;
    // A serial number beyond 9999-12-31 has no date.
    if (out.Excel) return out.Serial < 2958466.0 ? TDetectedDate::Valid : TDetectedDate::Impossible;
    int ms = 0;
    // Missing digits count as 0 and those after the third are left out: 5 gives 500, 1234567 gives
    // 123.
    for (int d = 0; d < 3; ++d) ms = ms * 10 + (d < out.FractionDigits ? out.Fraction[d] - '0' : 0);
    TDateTime check = 0;
    return TryEncodeDateTime(out.Year, out.Month, out.Day, out.Hour, out.Minute, out.Second, ms, check)
               ? TDetectedDate::Valid
               : TDetectedDate::Impossible;
  };
  if (format.Rows.empty()) {
    const int64_t row = FDetector.DetectRow(value);
    return row < 0 ? TDetectedDate::None : read(row);
  }
  for (int64_t row : format.Rows)
    if (const TDetectedDate d = read(row); d != TDetectedDate::None) return d;
  return TDetectedDate::None;
}

TDateFormatParser::TDetectedDate TDateFormatParser::DetectedIsoText(std::string_view value, std::string& out) const {
  const int64_t row = FDetector.DetectRow(value);
  TValueParts p;
  if (row < 0 || !RowToParts(row, value, 0, p)) return TDetectedDate::None;
  TDateTime check = 0;
  // The milliseconds are passed as 0, because the fraction goes to the text digit by digit and
  // needs no check.
  if (!TryEncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, 0, check))
    return TDetectedDate::Impossible;
  // The output is touched only now, so it keeps its content when the result is None or Impossible.
  out.clear();
  auto digits = [&](int v, int n) {
    char text[8];
    // Filled from the right with leading zeros: 7 in two places gives 07. The buffer limits n to
    // 8.
    for (int i = n - 1; i >= 0; --i, v /= 10) text[i] = static_cast<char>('0' + v % 10);
    out.append(text, static_cast<size_t>(n));
  };
  if (p.HasDate || !p.HasTime) {
    digits(p.Year, 4);
    out += '-';
    digits(p.Month, 2);
    out += '-';
    digits(p.Day, 2);
  }
  if (p.HasTime) {
    if (!out.empty()) out += ' ';
    digits(p.Hour, 2);
    out += ':';
    digits(p.Minute, 2);
    out += ':';
    digits(p.Second, 2);
    if (p.FractionDigits > 0) {
      out += '.';
      out.append(p.Fraction, static_cast<size_t>(p.FractionDigits));
    }
  }
  return TDetectedDate::Valid;
}

bool TDateFormatParser::RowToDateTime(int64_t row, std::string_view value, int depth, TDateTime& out) const {
  TValueParts p;
  if (!RowToParts(row, value, depth, p)) return false;
  if (p.Excel) {
    // The serial number is a date-time already and keeps its exact value without a way through the
    // parts.
    out = p.Serial;
    return true;
  }
  // Scaled to milliseconds: the first three digits of the fraction, padded.
  int ms = 0;
  for (int d = 0; d < 3; ++d) ms = ms * 10 + (d < p.FractionDigits ? p.Fraction[d] - '0' : 0);
  if (!TryEncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, ms, out))
    throw Exception("\"" + std::string(value) + "\" is not a valid date and time");
  return true;
}

bool TDateFormatParser::RowToParts(int64_t row, std::string_view value, int depth, TValueParts& out) const {
  TDateFormatDetector::NormalizeInto(value, FNormalized);
  const std::string& v = FNormalized;
  const std::string& generic = FDetector.Format(row);
  // A depth above 0 refuses an ISODate inside an ISODate, so the call nests once at most.
  if (generic == DateFormats::IsoDate) {
    // The date inside ISODate("..."), by its own format.
    if (depth > 0 || !FDetector.Regex(row).IsMatch(v)) return false;
    const size_t a = v.find("(\"");
    const size_t b = a == std::string::npos ? a : v.find("\")", a + 2);
    if (b == std::string::npos) return false;
    // A copy, since v is the shared FNormalized and the nested call overwrites it. For
    // ISODATE("2024-01-15T10:20:30Z") a is 7 and b is 29, so 20 characters from 9 on are taken.
    const std::string inner = v.substr(a + 2, b - a - 2);
    const int64_t innerRow = FDetector.DetectRow(inner);
    return innerRow >= 0 && RowToParts(innerRow, inner, depth + 1, out);
  }
  std::vector<TRegexGroup>& g = FGroups;
  if (!FDetector.Regex(row).Match(v, g)) return false;
  if (generic == DateFormats::ExcelDate || generic == DateFormats::ExcelTime ||
      generic == DateFormats::ExcelDateTime) {
    out = TValueParts();
    out.Excel = true;
    out.Serial = SerialToDateTime(v);
    const TDateTimeParts d = DecodeDateTime(out.Serial);
    out.Year = d.Year;
    out.Month = d.Month;
    out.Day = d.Day;
    out.Hour = d.Hour;
    out.Minute = d.Minute;
    out.Second = d.Second;
    out.HasDate = generic != DateFormats::ExcelTime;
    out.HasTime = generic != DateFormats::ExcelDate;
    if (d.MilliSecond > 0) {
      out.FractionDigits = 3;
      out.Fraction[0] = static_cast<char>('0' + d.MilliSecond / 100);
      out.Fraction[1] = static_cast<char>('0' + d.MilliSecond / 10 % 10);
      out.Fraction[2] = static_cast<char>('0' + d.MilliSecond % 10);
    }
    return true;
  }

  const std::vector<uint8_t>& parts = FGroupParts[static_cast<size_t>(row)];
  // Parts missing in the value keep these: a pure time falls on 1900-01-01, and yyyy-mm on the
  // first of the month.
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  out = TValueParts();
  int century = -1;
  int ampm = 0;  // 1 AM, 2 PM
  // Group 0 is the whole match, so parts[k] belongs to group k + 1.
  for (size_t k = 0; k < parts.size() && k + 1 < g.size(); ++k) {
    if (!g[k + 1].Matched()) continue;
    const std::string_view t(v.data() + g[k + 1].Start, static_cast<size_t>(g[k + 1].Length));
    const TPart part = static_cast<TPart>(parts[k]);
    // Both tests rely on the order of the values in TPart: a new part must go into the right
    // stretch.
    if (part >= TPart::Century && part <= TPart::Day) out.HasDate = true;
    if (part >= TPart::Hour && part <= TPart::Fraction) out.HasTime = true;
    const auto digits = static_cast<uint8_t>(t.size());
    switch (part) {
      case TPart::Century: century = ToInt(t); break;
      case TPart::Year4:
        year = ToInt(t);
        out.YearDigits = digits;
        break;
      case TPart::Year2: {
        // The year is completed to four digits, so it counts as having four.
        out.YearDigits = 4;
        // The century group stands before the year in its patterns and is read already: 20240115
        // gives 20 * 100 + 24.
        const int yy = ToInt(t);
        // With the century of the text, or 00-69 as 2000-2069 and 70-99 as
        // 1970-1999, as the database reads two-digit years.
        year = century >= 0 ? century * 100 + yy : (yy < 70 ? 2000 + yy : 1900 + yy);
        break;
      }
      case TPart::Month:
        month = ToInt(t);
        out.MonthDigits = digits;
        break;
      case TPart::MonthName: {
        // Stays 0 when no name fits, and the date is then found impossible on encoding.
        month = 0;
        const auto& local = FLocaleTranslator.LocalMonthNames();
        const auto& english = TDateLocaleTranslator::EnglishMonthNames();
        for (int m = 0; m < 12 && month == 0; ++m) {
          for (std::string_view name : {std::string_view(local[static_cast<size_t>(m)]),
                                        std::string_view(english[static_cast<size_t>(m)])}) {
            if (!name.empty() && StartsText(name, t)) {
              month = m + 1;
              break;
            }
          }
        }
        out.MonthDigits = month >= 10 ? 2 : 1;
        break;
      }
      case TPart::Day:
        day = ToInt(t);
        out.DayDigits = digits;
        break;
      case TPart::Hour:
        hour = ToInt(t);
        out.HourDigits = digits;
        break;
      case TPart::Minute:
        minute = ToInt(t);
        out.MinuteDigits = digits;
        break;
      case TPart::Second:
        second = ToInt(t);
        out.SecondDigits = digits;
        break;
      case TPart::Fraction: {
        out.FractionDigits = 0;
        for (char c : t)
          if (out.FractionDigits < static_cast<int>(sizeof out.Fraction)) out.Fraction[out.FractionDigits++] = c;
        break;
      }
      case TPart::AmPm: {
        // t is upper-cased already.
        const std::string& am = FLocaleTranslator.LocalAm();
        const std::string& pm = FLocaleTranslator.LocalPm();
        // The group accepts any word, even an empty one; one that is not known leaves ampm at 0
        // and the hour as it was read.
        if (t == "PM" || (!pm.empty() && SameText(t, pm)))
          ampm = 2;
        else if (t == "AM" || (!am.empty() && SameText(t, am)))
          ampm = 1;
        break;
      }
      case TPart::Other: break;
    }
  }
  // 12 AM is midnight, 12 PM noon.
  if (ampm == 2 && hour < 12) hour += 12;
  if (ampm == 1 && hour == 12) hour = 0;
  // Not checked here: callers encode the parts and learn from that whether the date exists.
  out.Year = year;
  out.Month = month;
  out.Day = day;
  out.Hour = hour;
  out.Minute = minute;
  out.Second = second;
  return true;
}
