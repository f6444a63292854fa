#include "UColumnValueConverter.h"

#include <algorithm>
#include <cstdio>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "UCharUtils.h"
#include "UDBKindUtils.h"
#include "UDateFormatParser.h"
#include "ULog.h"
#include "USysUtils.h"
#include "UTableStruct.h"

namespace {

// How a number value is wrapped: NumberInt(...)/NumberLong(...) in any
// letter case, an accounting negative "(5)", or not at all; Refused for a
// parenthesis in any other place.
enum class TNumberWrap { None, Wrapper, Negative, Refused };

// The wrapping of a trimmed number text, and the trimmed text inside it
// (the text itself when it has none). A negative's inside has no sign.
TNumberWrap UnwrapNumber(std::string_view t, std::string_view& inner) {
  inner = t;
  if (t.find_first_of("()") == std::string_view::npos) return TNumberWrap::None;
  if (t.back() != ')') return TNumberWrap::Refused;
  for (std::string_view w : {std::string_view("NumberInt("), std::string_view("NumberLong(")}) {
    if (t.size() >= w.size() && SameText(t.substr(0, w.size()), w)) {
      inner = TrimView(t.substr(w.size(), t.size() - w.size() - 1));
      return inner.find_first_of("()") == std::string_view::npos ? TNumberWrap::Wrapper : TNumberWrap::Refused;
    }
  }
  if (t.front() != '(') return TNumberWrap::Refused;
  inner = TrimView(t.substr(1, t.size() - 2));
  // A plain amount only: no sign of its own, no second pair.
  if (inner.empty() || inner.front() == '-' || inner.front() == '+' ||
      inner.find_first_of("()") != std::string_view::npos)
    return TNumberWrap::Refused;
  return TNumberWrap::Negative;
}

// Digits before the decimal point (leading zeros not counted) and decimal
// places (trailing zeros not counted) of a plain decimal text, the exponent
// applied.
void MeasureDecimal(std::string_view s, int64_t& integerDigits, int64_t& places) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const size_t intStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  const size_t intEnd = i;
  size_t fracStart = i, fracEnd = i;
  if (i < s.size() && s[i] == '.') {
    fracStart = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    fracEnd = i;
  }
  int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    for (; i < s.size(); ++i)
      if (exponent < 1000000) exponent = exponent * 10 + (s[i] - '0');
    if (negative) exponent = -exponent;
  }
  // The digits as one run, the decimal point after point of them.
  const int64_t intCount = static_cast<int64_t>(intEnd - intStart);
  const int64_t count = intCount + static_cast<int64_t>(fracEnd - fracStart);
  auto digit = [&](int64_t k) { return k < intCount ? s[intStart + k] : s[fracStart + (k - intCount)]; };
  int64_t first = 0, last = count - 1;
  while (first < count && digit(first) == '0') ++first;
  while (last >= first && digit(last) == '0') --last;
  if (first > last) {
    integerDigits = places = 0;
    return;
  }
  const int64_t point = intCount + exponent;
  integerDigits = point > first ? point - first : 0;
  places = last + 1 > point ? last + 1 - point : 0;
}

// A plain decimal without exponent whose fraction is all zeros ("12.000").
bool IsWholeDecimal(std::string_view s) {
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos || !TColumnValueConverter::IsDecimalText(s)) return false;
  for (size_t i = dot + 1; i < s.size(); ++i)
    if (s[i] != '0') return false;
  return dot > 0 && IsDigit(s[dot - 1]);
}

// Characters of UTF-8 text (bytes that start a character).
int64_t CharCount(std::string_view s) {
  int64_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The number in "name(n)" or "name(n,m)" of a lower-case type text, or -1.
int64_t FirstTypeArgument(std::string_view t) {
  const size_t open = t.find('(');
  if (open == std::string_view::npos) return -1;
  int64_t v = 0;
  size_t i = open + 1;
  while (i < t.size() && t[i] == ' ') ++i;
  const size_t start = i;
  while (i < t.size() && IsDigit(t[i]) && v < 1000000000) v = v * 10 + (t[i++] - '0');
  return i > start ? v : -1;
}

int64_t SecondTypeArgument(std::string_view t) {
  const size_t comma = t.find(',');
  const size_t close = t.find(')');
  if (comma == std::string_view::npos || close == std::string_view::npos || comma > close) return -1;
  const std::string_view a = TrimView(t.substr(comma + 1, close - comma - 1));
  int64_t v = 0;
  if (a.empty() || a.size() > 3) return -1;
  for (char c : a) {
    if (!IsDigit(c)) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool StartsWithWord(std::string_view t, std::string_view word) {
  if (t.substr(0, word.size()) != word) return false;
  return t.size() == word.size() || !((t[word.size()] >= 'a' && t[word.size()] <= 'z') || t[word.size()] == '_');
}

// What the column's database type (as the dictionary gives it: "int(11)
// unsigned", "decimal(12,2)", "varchar(40)" ...) tells about its values.
void ReadDBType(std::string_view dbType, TColumnPlan& plan) {
  const std::string lower = LowerCase(TrimView(dbType));
  const std::string_view t = lower;
  const bool isUnsigned = t.find(" unsigned") != std::string_view::npos;
  struct TIntegerType {
    const char* Name;
    int64_t Min;
    uint64_t Max, UnsignedMax;
  };
  static const TIntegerType kIntegers[] = {
      {"tinyint", -128, 127, 255},
      {"smallint", -32768, 32767, 65535},
      {"mediumint", -8388608, 8388607, 16777215},
      {"integer", INT32_MIN, INT32_MAX, UINT32_MAX},
      {"int", INT32_MIN, INT32_MAX, UINT32_MAX},
      {"bigint", INT64_MIN, INT64_MAX, UINT64_MAX},
  };
  for (const TIntegerType& k : kIntegers) {
    if (!StartsWithWord(t, k.Name) && !(t.substr(0, std::string_view(k.Name).size()) == k.Name &&
                                         t.size() > std::string_view(k.Name).size() &&
                                         t[std::string_view(k.Name).size()] == '('))
      continue;
    plan.HasRange = true;
    plan.Min = isUnsigned ? 0 : k.Min;
    plan.Max = isUnsigned ? k.UnsignedMax : k.Max;
    return;
  }
  if (StartsWithWord(t, "decimal") || StartsWithWord(t, "numeric") || StartsWithWord(t, "dec") ||
      StartsWithWord(t, "fixed")) {
    const int64_t p = FirstTypeArgument(t);
    const int64_t s = SecondTypeArgument(t);
    plan.Precision = p < 0 ? 10 : static_cast<int>(p);
    plan.Scale = p < 0 ? 0 : s < 0 ? 0 : static_cast<int>(s);
    plan.Unsigned = isUnsigned;
    return;
  }
  if (StartsWithWord(t, "time") || StartsWithWord(t, "datetime") || StartsWithWord(t, "timestamp")) {
    const int64_t n = FirstTypeArgument(t);
    plan.FractionDigits = n < 0 ? 0 : static_cast<int>(n);
    return;
  }
  const bool isDouble = StartsWithWord(t, "double") || StartsWithWord(t, "real");
  if (isDouble || StartsWithWord(t, "float")) {
    plan.BinaryFloat = true;
    plan.Unsigned = isUnsigned;
    const int64_t p = FirstTypeArgument(t);
    const int64_t s = SecondTypeArgument(t);
    // FLOAT(M,D) and DOUBLE(M,D) round every value to D places.
    if (p >= 0 && s >= 0) {
      plan.Precision = static_cast<int>(p);
      plan.Scale = static_cast<int>(s);
    }
    // FLOAT(p) with p above 24 is a double.
    if (!isDouble) plan.SingleFloat = p < 0 || p <= 24 || s >= 0;
    return;
  }
  struct TLengthType {
    const char* Name;
    int64_t Length;  // -1: from the argument
    bool Bytes;
  };
  static const TLengthType kLengths[] = {
      {"char", -1, false},        {"varchar", -1, false},  {"binary", -1, true},      {"varbinary", -1, true},
      {"tinytext", 255, true},    {"text", 65535, true},   {"mediumtext", 16777215, true},
      {"tinyblob", 255, true},    {"blob", 65535, true},   {"mediumblob", 16777215, true},
  };
  for (const TLengthType& k : kLengths) {
    if (!StartsWithWord(t, k.Name) && !(t.substr(0, std::string_view(k.Name).size()) == k.Name &&
                                         t.size() > std::string_view(k.Name).size() &&
                                         t[std::string_view(k.Name).size()] == '('))
      continue;
    // TEXT(n) and BLOB(n) name the smallest type that holds n: their own
    // limit still holds.
    const int64_t n = k.Length < 0 ? FirstTypeArgument(t) : k.Length;
    if (n < 0) return;
    plan.MaxLength = n;
    plan.LengthInBytes = k.Bytes;
    return;
  }
}

TColumnClass ClassOf(TFieldType t) {
  if (t == TFieldType::ftTime) return TColumnClass::Time;
  if (IsDateTimeFieldType(t)) return TColumnClass::Date;
  if (t == TFieldType::ftBoolean) return TColumnClass::Boolean;
  if (IsIntegerFieldType(t)) return TColumnClass::Integer;
  if (IsNumberColumnFieldType(t)) return TColumnClass::Number;
  if (IsBinaryLobFieldType(t) || t == TFieldType::ftBytes) return TColumnClass::BinaryLob;
  if (IsTextLobFieldType(t)) return TColumnClass::TextLob;
  return TColumnClass::Text;
}

// Whether a text has an ISO form, and if so whether it is a real date and
// time of day.
enum class TIsoShape { None, Valid, Impossible };

// hh:mi:ss[.f] at s, all of it; a real time of day unless wideHours.
TIsoShape IsoTime(std::string_view s, bool wideHours) {
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (i >= s.size() || !IsDigit(s[i])) return TIsoShape::None;
  if (s[2] != ':' || s[5] != ':') return TIsoShape::None;
  if (s.size() != 8) {
    if (s[8] != '.' || s.size() < 10 || s.size() > 15) return TIsoShape::None;
    for (size_t i = 9; i < s.size(); ++i)
      if (!IsDigit(s[i])) return TIsoShape::None;
  }
  const int h = (s[0] - '0') * 10 + (s[1] - '0');
  const int m = (s[3] - '0') * 10 + (s[4] - '0');
  const int sec = (s[6] - '0') * 10 + (s[7] - '0');
  return (!wideHours && h > 23) || m > 59 || sec > 59 ? TIsoShape::Impossible : TIsoShape::Valid;
}

TIsoShape IsoTimeShape(std::string_view s) { return IsoTime(s, true); }

// A value of the server's own TIME notation: an optional sign, one to three
// digits of hours up to 838, ":" and two digits of minutes, optionally ":"
// and two digits of seconds, then optionally "." and digits of a fraction.
TIsoShape ServerTimeShape(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  int hours = 0;
  const size_t h = i;
  while (i < s.size() && IsDigit(s[i]) && i - h < 3) hours = hours * 10 + (s[i++] - '0');
  if (i == h) return TIsoShape::None;
  // Two digits after a ":" (minutes, seconds); false when there are none.
  auto part = [&](int& v) {
    if (i + 3 > s.size() || s[i] != ':' || !IsDigit(s[i + 1]) || !IsDigit(s[i + 2])) return false;
    v = (s[i + 1] - '0') * 10 + (s[i + 2] - '0');
    i += 3;
    return true;
  };
  int minutes = 0, seconds = 0;
  if (!part(minutes)) return TIsoShape::None;
  const bool hasSeconds = i < s.size() && s[i] == ':';
  if (hasSeconds && !part(seconds)) return TIsoShape::None;
  if (i < s.size()) {
    // A fraction follows the seconds only.
    if (!hasSeconds || s[i] != '.' || i + 1 == s.size()) return TIsoShape::None;
    for (++i; i < s.size(); ++i)
      if (!IsDigit(s[i])) return TIsoShape::None;
  }
  return hours > 838 || minutes > 59 || seconds > 59 ? TIsoShape::Impossible : TIsoShape::Valid;
}

// "00:00:00" with any fraction of zeros.
bool IsMidnight(std::string_view time) {
  for (char c : time)
    if (c != '0' && c != ':' && c != '.') return false;
  return true;
}

// Whether the fraction of a checked date or time text (the digits after
// its ".") has no non-zero digit beyond the first keep, which the server
// would drop without a word.
bool FractionFits(std::string_view s, int keep) {
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos) return true;
  for (size_t i = dot + 1 + static_cast<size_t>(keep); i < s.size(); ++i)
    if (s[i] != '0') return false;
  return true;
}

// yyyy-mm-dd, then optionally a blank or "T" and hh:mi:ss, then optionally
// a fraction of one to six digits.
TIsoShape IsoDateTimeShape(std::string_view s) {
  auto digits = [&](size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
      if (!IsDigit(s[i])) return false;
    return true;
  };
  if (s.size() < 10 || !digits(0, 4) || s[4] != '-' || !digits(5, 2) || s[7] != '-' || !digits(8, 2))
    return TIsoShape::None;
  TIsoShape time = TIsoShape::Valid;
  if (s.size() != 10) {
    if (s[10] != ' ' && s[10] != 'T') return TIsoShape::None;
    time = IsoTime(s.substr(11), false);
    if (time == TIsoShape::None) return time;
  }
  const int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  const int month = (s[5] - '0') * 10 + (s[6] - '0');
  const int day = (s[8] - '0') * 10 + (s[9] - '0');
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return TIsoShape::Impossible;
  return time;
}

}  // namespace

// --- compiling -----------------------------------------------------------------

void TColumnValueConverter::Compile(TTableStruct& ts, const std::vector<bool>& dateColumns,
                                    const std::vector<bool>& numberColumns) {
  FDateParser = &ts.DateFormatParser();
  const int n = ts.FieldNames.Count();
  FPlans.assign(static_cast<size_t>(n), TColumnPlan());
  const bool typed = !ts.FieldTypes.empty();
  for (int i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    TColumnPlan& p = FPlans[k];
    p.Name = ts.FieldNames[i];
    auto it = ts.FieldTypes.find(p.Name);
    p.FieldType = it == ts.FieldTypes.end() ? TFieldType::ftUnknown : it->second;
    if (typed)
      p.Class = ClassOf(p.FieldType);
    else
      p.Class = k < dateColumns.size() && dateColumns[k]       ? TColumnClass::Date
                : k < numberColumns.size() && numberColumns[k] ? TColumnClass::Number
                                                               : TColumnClass::Text;
    p.DecimalSeparator = FNumberParser.ConfiguredSeparator() == ',' ? ',' : 0;
    const int m = ts.NullIfs.IndexOfName(p.Name);
    if (m >= 0) {
      p.HasNullMarker = true;
      p.NullMarker = ts.NullIfs.ValueFromIndex(m);
    }
    ReadDBType(ts.FieldDBTypes.Values(p.Name), p);
    // A floating-point field type without a database type that says more
    // is an exact decimal: the server reads its text.
    if (p.FieldType != TFieldType::ftFloat) p.BinaryFloat = p.SingleFloat = false;
    if (p.Class == TColumnClass::Date || p.Class == TColumnClass::Time) {
      p.DateFormat = ts.DateFormats.Values(p.Name);
      const std::string_view f = TrimView(p.DateFormat);
      p.HasDateFormat = !f.empty() && !SameText(f, "auto detect");
      if (p.HasDateFormat) {
        p.ResolvedDateFormat = FDateParser->ResolveFormat(p.DateFormat);
        const std::string& g = p.ResolvedDateFormat.Current;
        // A TIME column whose format is the plain time of day, or the
        // date-and-time default that a detection finding no format gives
        // (a negative or long time, "-01:00:00" or "838:59:59", is no time
        // of day), takes the server's own TIME notation: the string-to-date
        // function knows no time beyond 23:59:59 and no negative one.
        if (p.Class == TColumnClass::Time && !p.ResolvedDateFormat.PerRecord &&
            (g == "hh24:mi:ss" || p.DateFormat == FDateParser->GetDefaultFormat()))
          p.HasDateFormat = false;
        if (g == "yyyy-mm-dd" || g == "hh24:mi:ss") {
          p.IsoFormatLength = g.size();
        } else if (g == "yyyy-mm-dd hh24:mi:ss" || g == "yyyy-mm-ddThh24:mi:ss") {
          p.IsoFormatLength = 19;
          p.IsoFormatSeparator = g[10];
        }
      }
    }
  }
}

// --- converting ----------------------------------------------------------------

TColumnValue TColumnValueConverter::Reject(std::string_view value, std::string_view why) {
  FReason.assign("'");
  FReason.append(value);
  FReason.append("' ");
  FReason.append(why);
  TColumnValue r;
  r.Kind = TColumnValueKind::Reject;
  r.Text = FReason;
  return r;
}

TColumnValue TColumnValueConverter::Convert(int column, std::string_view value) {
  if (column < 0 || static_cast<size_t>(column) >= FPlans.size()) {
    FReason = "No column " + IntToStr(column);
    return TColumnValue{TColumnValueKind::Reject, 0, 0, FReason};
  }
  TColumnPlan& plan = FPlans[static_cast<size_t>(column)];
  if (IsNullText(value) || (plan.HasNullMarker && SameText(plan.NullMarker, value))) return TColumnValue();
  switch (plan.Class) {
    case TColumnClass::BinaryLob: return CheckLength(plan, TColumnValueKind::Bytes, value);
    case TColumnClass::TextLob:
    case TColumnClass::Text: return CheckLength(plan, TColumnValueKind::Text, value);
    case TColumnClass::Boolean: return ConvertBoolean(plan, value);
    case TColumnClass::Integer:
    case TColumnClass::Number: return ConvertNumber(plan, value);
    case TColumnClass::Date:
    case TColumnClass::Time: return ConvertDate(plan, value);
  }
  return TColumnValue();
}

TColumnValue TColumnValueConverter::CheckLength(const TColumnPlan& plan, TColumnValueKind kind,
                                                std::string_view value) {
  // Only a text with more bytes than the limit can have more characters.
  if (plan.MaxLength >= 0 && static_cast<int64_t>(value.size()) > plan.MaxLength &&
      (plan.LengthInBytes || CharCount(value) > plan.MaxLength)) {
    FReason = "The value is longer than the column " + plan.Name + " keeps (" + IntToStr(plan.MaxLength) +
              (plan.LengthInBytes ? " bytes)" : " characters)");
    return TColumnValue{TColumnValueKind::Reject, 0, 0, FReason};
  }
  TColumnValue r;
  r.Kind = kind;
  r.Text = value;
  return r;
}

TColumnValue TColumnValueConverter::ConvertBoolean(const TColumnPlan& plan, std::string_view value) {
  const std::string_view t = TrimView(value);
  if (IsEmptyValueText(t)) return TColumnValue();
  TColumnValue r;
  r.Kind = TColumnValueKind::Integer;
  if (FNumberParser.Classify(t) == TNumberFormat::nfBoolean) {
    FNumberParser.ToSqlNumber(t, TNumberFormat::nfBoolean, "SQL", FNumber);
    r.Integer = FNumber == "1" ? 1 : 0;
    return r;
  }
  int64_t v = 0;
  if (!IsIntegerText(t) || !TryStrToInt64(t, v)) return Reject(value, "is not a valid boolean value");
  r.Integer = v != 0 ? 1 : 0;
  return r;
}

std::string_view TColumnValueConverter::NumberText(TColumnPlan& plan, std::string_view value) {
  TNumberFormat& kind = plan.NumberKind;
  if (kind == TNumberFormat::nfUndefined) {
    const TNumberFormat k = FNumberParser.Classify(value);
    // Letters and digits ("1F", "ABC") are no number of a column: such a
    // value decides nothing and is handed back as it stands.
    if (k == TNumberFormat::nfHex) return value;
    kind = k;
    TLog::GetLogger()->Debug("In TSqlCreator.ParseNumber, " + plan.Name + " => " + NumberFormatName(kind));
  }
  char& separator = plan.DecimalSeparator;
  // A plain number with a decimal point is its own number text.
  if (separator != ',' && IsDecimalText(value)) {
    if (separator == 0 && value.find('.') != std::string_view::npos) separator = '.';
    return value;
  }
  // The first value that shows a separator decides the column's decimal
  // separator (unless the settings made it ","): a decimal comma ("1,5",
  // "1.234,5"), or else a decimal point with commas grouping thousands.
  if (separator == 0 && value.find_first_of(".,") != std::string_view::npos)
    separator = value.find(',') != std::string_view::npos &&
                        FNumberParser.Classify(value) == TNumberFormat::nfNethedland
                    ? ','
                    : '.';
  // Every value is read by the column's separators; one that contradicts
  // them ("1,234.5" where "," is the decimal separator) is no number.
  std::string_view amount = value;
  if (amount.starts_with("US$"))
    amount = TrimView(amount.substr(3));
  else if (amount.starts_with("$"))
    amount = TrimView(amount.substr(1));
  if (TNumberFormatParser::ReadSeparatedNumber(amount, separator == ',' ? ',' : '.', FNumber)) return FNumber;
  // Yes/no words are 1 and 0 in any number column.
  if (FNumberParser.Classify(value) == TNumberFormat::nfBoolean) {
    FNumberParser.ToSqlNumber(value, TNumberFormat::nfBoolean, "SQL", FNumber);
    return FNumber;
  }
  return {};
}

TColumnValue TColumnValueConverter::IntegerValue(const TColumnPlan& plan, std::string_view n,
                                                 std::string_view value) {
  const bool negative = n.front() == '-';
  const char* first = n.data() + (n.front() == '+' ? 1 : 0);
  const char* end = n.data() + n.size();
  int64_t v = 0;
  auto r = std::from_chars(first, end, v);
  if (r.ec == std::errc() && r.ptr == end) {
    if (plan.HasRange && (v < plan.Min || (v > 0 && static_cast<uint64_t>(v) > plan.Max)))
      return Reject(value, "is out of the range of the column");
    TColumnValue out;
    out.Kind = TColumnValueKind::Integer;
    out.Integer = v;
    return out;
  }
  // Beyond 64 bits: a BIGINT UNSIGNED may still hold it; otherwise the
  // server checks the range of a column whose type is not known.
  uint64_t u = 0;
  auto ru = std::from_chars(first, end, u);
  const bool fitsUnsigned = !negative && ru.ec == std::errc() && ru.ptr == end;
  if (plan.HasRange && (!fitsUnsigned || u > plan.Max)) return Reject(value, "is out of the range of the column");
  TColumnValue out;
  out.Kind = TColumnValueKind::Decimal;
  out.Text = n;
  return out;
}

TColumnValue TColumnValueConverter::ConvertNumber(TColumnPlan& plan, std::string_view value) {
  const std::string_view t = TrimView(value);
  if (IsEmptyValueText(t)) return TColumnValue();
  const bool integer = plan.Class == TColumnClass::Integer;
  // "0x..." is read as hexadecimal in an integer column only; no other
  // text is ever taken for hexadecimal digits.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    const std::string_view digits = t.substr(2);
    bool hex = integer;
    for (char c : digits) hex = hex && IsHexDigit(c);
    uint64_t v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    if (!hex || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
      return Reject(value, "is not a valid integer value");
    auto w = std::to_chars(FDigits, FDigits + sizeof FDigits, v);
    return IntegerValue(plan, std::string_view(FDigits, static_cast<size_t>(w.ptr - FDigits)), value);
  }
  std::string_view inner;
  const TNumberWrap wrap = UnwrapNumber(t, inner);
  if (wrap == TNumberWrap::Refused) return Reject(value, "is not a valid number");
  std::string_view n = NumberText(plan, inner);
  if (n.empty()) {
    if (plan.DecimalSeparator == ',' && inner.find('.') != std::string_view::npos)
      return Reject(value, "is not a valid number in this column, whose decimal separator is \",\"");
    if (inner.find(',') != std::string_view::npos)
      return Reject(value, "is not a valid number: its comma is ambiguous in this column");
    return Reject(value, "is not a valid number");
  }
  if (wrap == TNumberWrap::Negative) {
    if (!IsDecimalText(n) || n.front() == '-' || n.front() == '+') return Reject(value, "is not a valid number");
    if (n.data() >= FNumber.data() && n.data() < FNumber.data() + FNumber.size()) {
      FNumber.assign(n);  // n may sit inside FNumber: assign handles the overlap
      FNumber.insert(FNumber.begin(), '-');
    } else {
      FNumber.assign(1, '-');
      FNumber.append(n);
    }
    n = FNumber;
  }
  if (integer) {
    if (IsIntegerText(n)) return IntegerValue(plan, n, value);
    // "12.000" is the integer 12.
    if (IsWholeDecimal(n)) return IntegerValue(plan, n.substr(0, n.find('.')), value);
    return Reject(value, "is not a valid integer value");
  }
  if (!IsDecimalText(n)) return Reject(value, "is not a valid number");
  // The server would round a number with more places than the column keeps
  // (a DECIMAL's or a FLOAT(M,D)'s), without an error: such a value is
  // refused here, as is one with more digits than the column holds, and a
  // negative one in an unsigned column (zero with a sign is zero).
  if (plan.Scale >= 0 || plan.Unsigned) {
    int64_t integerDigits = 0, places = 0;
    MeasureDecimal(n, integerDigits, places);
    if (plan.Unsigned && n.front() == '-' && (integerDigits > 0 || places > 0))
      return Reject(value, "is out of the range of the column, which takes no negative numbers");
    if (plan.Scale >= 0 && places > plan.Scale)
      return Reject(value, "has more decimal places than the column keeps (" + IntToStr(plan.Scale) + ")");
    if (plan.Scale >= 0 && plan.Precision >= 0 && integerDigits > plan.Precision - plan.Scale)
      return Reject(value, "is out of the range of the column");
  }
  if (plan.BinaryFloat) {
    // The double the server would read from the text (correctly rounded).
    double d = 0;
    const char* first = n.data() + (n.front() == '+' ? 1 : 0);
    const auto r = std::from_chars(first, n.data() + n.size(), d);
    if (r.ec != std::errc() || r.ptr != n.data() + n.size() || !std::isfinite(d) ||
        (plan.SingleFloat && std::fabs(d) > FLT_MAX))
      return Reject(value, "is out of the range of a floating-point column");
    TColumnValue out;
    out.Kind = TColumnValueKind::Double;
    out.Double = d;
    return out;
  }
  // Exact decimals go as text: the server reads them exactly, never through
  // a double on this side.
  TColumnValue out;
  out.Kind = TColumnValueKind::Decimal;
  out.Text = n;
  return out;
}

TColumnValue TColumnValueConverter::ConvertDate(const TColumnPlan& plan, std::string_view value) {
  const std::string_view t = TrimView(value);
  if (IsEmptyDate(t)) return TColumnValue();
  TColumnValue out;
  out.Kind = TColumnValueKind::DateTime;
  const int keep = plan.FractionDigits < 0 ? 6 : plan.FractionDigits;
  // "detect per record": each value is read by the format detected from it
  // and handed over in ISO form, checked as any ISO text below.
  std::string_view iso = t;
  if (plan.ResolvedDateFormat.PerRecord) {
    switch (FDateParser->DetectedIsoText(t, FDate)) {
      case TDateFormatParser::TDetectedDate::None:
        return Reject(value, "is not a date of any format the detector knows");
      case TDateFormatParser::TDetectedDate::Impossible: return Reject(value, "is not a valid date");
      case TDateFormatParser::TDetectedDate::Valid: break;
    }
    // Digits beyond the six a server keeps go only when they are zeros.
    const size_t dot = FDate.find('.');
    if (dot != std::string::npos && FDate.size() > dot + 7) {
      if (!FractionFits(FDate, std::min(keep, 6)))
        return Reject(value, "has more fractional digits than the column keeps (" + IntToStr(keep) + ")");
      FDate.resize(dot + 7);
    }
    iso = FDate;
  }
  // A column whose format was never resolved (no format, nothing detected)
  // takes only ISO texts: the server would read any other text loosely
  // ("05/06/07" as 2005-06-07).
  if (!plan.HasDateFormat || plan.ResolvedDateFormat.PerRecord) {
    const std::string_view t = iso;
    if (plan.Class == TColumnClass::Time) {
      // Every time the server keeps as it is written: hours beyond a day,
      // negative times, 24:00:00.
      if (ServerTimeShape(t) != TIsoShape::Valid)
        return Reject(value, "is not a time the column's format recognises");
    } else if (!IsIsoDateTimeText(t)) {
      return Reject(value, "is not a date the column's format recognises");
    } else if (plan.FieldType == TFieldType::ftDate && t.size() > 10 && !IsMidnight(t.substr(11))) {
      return Reject(value, "has a time of day, which a date column does not keep");
    }
    if (!FractionFits(t, keep))
      return Reject(value, "has more fractional digits than the column keeps (" + IntToStr(keep) + ")");
    out.Text = t;
    return out;
  }
  // An impossible date or time (30/02/2024), or a value of another shape
  // than the column's format, is refused here, as the server's
  // string-to-date function would refuse it. An ISO text of an ISO format
  // is checked as such; any other is read by the column's format.
  const TIsoShape shape = plan.Class == TColumnClass::Time ? IsoTimeShape(t) : IsoDateTimeShape(t);
  if (shape == TIsoShape::Impossible) return Reject(value, "is not a valid date");
  const bool isoOfTheFormat = shape == TIsoShape::Valid && t.size() == plan.IsoFormatLength &&
                              (t.size() != 19 || t[10] == plan.IsoFormatSeparator);
  // The parts the value stands for, checked as an ISO text is: the server
  // would drop a fraction's digits beyond those the column keeps, a DATE
  // column's time of day and a TIME column's date, each without an error.
  bool hasDate = false, hasTime = false, midnight = true;
  if (isoOfTheFormat) {
    hasDate = plan.Class != TColumnClass::Time;
    hasTime = plan.Class == TColumnClass::Time || t.size() > 10;
    midnight = plan.Class != TColumnClass::Time && (t.size() == 10 || IsMidnight(t.substr(11)));
  } else {
    TDateFormatParser::TValueParts& p = FDateParts;
    switch (FDateParser->ReadValueOfFormat(t, plan.ResolvedDateFormat, p)) {
      case TDateFormatParser::TDetectedDate::None: return Reject(value, "is not a valid date of the column's format");
      case TDateFormatParser::TDetectedDate::Impossible: return Reject(value, "is not a valid date");
      case TDateFormatParser::TDetectedDate::Valid: break;
    }
    hasDate = p.HasDate;
    hasTime = p.HasTime;
    midnight = p.Hour == 0 && p.Minute == 0 && p.Second == 0;
    for (int i = 0; i < p.FractionDigits; ++i) {
      midnight = midnight && p.Fraction[i] == '0';
      if (i >= keep && p.Fraction[i] != '0')
        return Reject(value, "has more fractional digits than the column keeps (" + IntToStr(keep) + ")");
    }
  }
  if (plan.FieldType == TFieldType::ftDate && hasTime && !midnight)
    return Reject(value, "has a time of day, which a date column does not keep");
  if (plan.Class == TColumnClass::Time && hasDate)
    return Reject(value, "has a date, which a time column does not keep");
  if (plan.IsoOutput) {
    if (isoOfTheFormat) {
      out.Text = t;
      return out;
    }
    // The parts the format read, written out in ISO form (an ISO format
    // reads every part of a date, and of a time when it has one).
    const TDateFormatParser::TValueParts& p = FDateParts;
    char text[48];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    if (plan.FieldType != TFieldType::ftDate && p.HasTime) {
      // The format's own separator ("T" or a blank): its string-to-date
      // function reads the text as well.
      n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%c%02d:%02d:%02d",
                         plan.IsoFormatSeparator ? plan.IsoFormatSeparator : ' ', p.Hour, p.Minute, p.Second);
      const int digits = std::min(p.FractionDigits, keep);
      if (digits > 0) {
        text[n++] = '.';
        for (int i = 0; i < digits; ++i) text[n++] = p.Fraction[i];
      }
    }
    FDate.assign(text, static_cast<size_t>(n));
    out.Text = FDate;
    return out;
  }
  out.Text = FDateParser->ConvertValue(t, plan.ResolvedDateFormat);
  return out;
}

bool TColumnValueConverter::SetIsoOutput(int column) {
  if (column < 0 || static_cast<size_t>(column) >= FPlans.size()) return false;
  TColumnPlan& plan = FPlans[static_cast<size_t>(column)];
  if (plan.Class != TColumnClass::Date || !plan.HasDateFormat || plan.ResolvedDateFormat.PerRecord ||
      plan.IsoFormatLength < 10)
    return false;
  plan.IsoOutput = true;
  return true;
}

// --- number texts --------------------------------------------------------------

std::string TColumnValueConverter::ParseNumber(int column, std::string_view value, std::string_view mode) {
  TColumnPlan& plan = FPlans.at(static_cast<size_t>(column));
  if (plan.NumberKind == TNumberFormat::nfUndefined) {
    const TNumberFormat k = FNumberParser.Classify(value);
    if (k == TNumberFormat::nfHex) return std::string(TrimView(value));
    plan.NumberKind = k;
    TLog::GetLogger()->Debug("In TSqlCreator.ParseNumber, " + plan.Name + " => " + NumberFormatName(k));
  }
  TNumberFormat k = plan.NumberKind;
  if (k == TNumberFormat::nfBoolean && FNumberParser.Classify(value) != TNumberFormat::nfBoolean)
    k = TNumberFormat::nfNormal;
  return FNumberParser.ToSqlNumber(value, k, mode);
}

bool TColumnValueConverter::IsIntegerText(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!IsDigit(s[i])) return false;
  return true;
}

bool TColumnValueConverter::IsDecimalText(std::string_view s) {
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t e = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++e;
    if (e == 0) return false;
  }
  return i == s.size();
}

bool TColumnValueConverter::IsEmptyDate(std::string_view t) {
  // Empty words and the zero dates of the database kinds. Real calendar
  // dates (1899-12-31, 1900-01-01 ...) are values like any other and are
  // written as they stand.
  return IsEmptyValueText(t) || SameText(t, "null") || t == "0000-00-00" || t == "0000-00-00 00:00:00" ||
         t == "0000-00-00 00:00:00.0" || t == "00-00-0000" || t == "0/0/0 0:0:0.0";
}

bool TColumnValueConverter::IsIsoTimeText(std::string_view s) { return IsoTimeShape(s) == TIsoShape::Valid; }

bool TColumnValueConverter::IsIsoDateTimeText(std::string_view s) { return IsoDateTimeShape(s) == TIsoShape::Valid; }
