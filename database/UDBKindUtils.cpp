/*
 * Small helpers shared by code that handles several database kinds: they translate kind names,
 * sort field types into groups, and turn field values into text. The type groups build on each
 * other, so adding a type to one also changes the wider groups and the functions that test them.
 * Display formats take two steps: SetNumericDisplayFormats stores a pattern on each numeric field
 * that has one, and FormatDisplayValue applies such a pattern to a value's text.
 */
#include "UDBKindUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "UDBKind.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

// The match is exact and case-sensitive; an unknown code comes back unchanged, so a full kind code
// can be passed too.
std::string ShortCodeToDBKindCode(std::string_view s) {
  if (s == "My") return "Mysql";
  if (s == "Ora") return "Oracle";
  if (s == "PG") return "Postgres";
  if (s == "Sql") return "MsSql";
  if (s == "Mdb") return "Access";
  return std::string(s);
}

std::string GetDBKindDisplayName(std::string_view s) {
  if (s == "MsSql") return "SQL Server";
  if (s == "Mysql") return "MySQL";
  if (s == "Postgres") return "PostgreSQL";
  if (s == "Sqlite") return "SQLite";
  if (s == "Dbf") return "DBF";
  return std::string(s);
}

// Searches for a part of the lower-cased name, so extra words around it do no harm: "PostgreSQL
// (local)" gives "Postgres". A name without a match returns in its original case.
std::string GetDBKindCode(std::string_view displayName) {
  std::string l = LowerCase(displayName);
  if (l.find("postgres") != std::string::npos) return "Postgres";
  if (l.find("sql server") != std::string::npos) return "MsSql";
  if (l.find("mysql") != std::string::npos) return "Mysql";
  if (l.find("sqlite") != std::string::npos) return "Sqlite";
  if (l.find("dbf") != std::string::npos) return "DBF";
  return std::string(displayName);
}

bool IsBinaryLobFieldType(TFieldType t) {
  return t == TFieldType::ftVarBytes || t == TFieldType::ftBlob || t == TFieldType::ftGraphic ||
         t == TFieldType::ftOraBlob;
}

bool IsTextLobFieldType(TFieldType t) {
  return t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo || t == TFieldType::ftOraClob ||
         t == TFieldType::ftWideMemo;
}

bool IsLobFieldType(TFieldType t) { return IsBinaryLobFieldType(t) || IsTextLobFieldType(t); }

// Wider than IsDateOrTimeFieldType by ftTimeStamp. FieldValueAsText uses the narrower test, so
// time stamps skip its parsing and come back as the field's own text.
bool IsDateTimeFieldType(TFieldType t) { return IsDateOrTimeFieldType(t) || t == TFieldType::ftTimeStamp; }

bool IsDateOrTimeFieldType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

bool IsNumericFieldType(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: return true;
    default: return false;
  }
}

bool IsIntegerFieldType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
}

// Adds ftFMTBcd, which IsNumericFieldType leaves out.
bool IsNumberColumnFieldType(TFieldType t) { return IsNumericFieldType(t) || t == TFieldType::ftFMTBcd; }

bool IsStringFieldType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString;
}

// Case-sensitive, so the type must already be in lower case: "nvarchar(20)" passes, while
// "varchar" and "VARCHAR(20)" do not.
bool IsVarcharWithLength(std::string_view t) {
  return t.find("varchar") != std::string_view::npos && t.find('(') != std::string_view::npos &&
         t.find(')') != std::string_view::npos;
}

bool IsNullText(std::string_view v) { return v == "null" || v == "(null)"; }

bool IsEmptyValueText(std::string_view v) {
  return v.empty() || v == "-" || v == "--" || SameText(v, "N/A") || SameText(v, "NA");
}

namespace {

// Reads "d" digits at s[pos]; false when they are not all there.
bool ReadNumber(std::string_view s, size_t& pos, size_t digits, int& out) {
  // pos and out change only on success, so a failed read leaves the caller's default value in
  // place.
  if (pos + digits > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < digits; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  pos += digits;
  return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

// Parses date and time text by position and writes it back in one fixed layout, so the result does
// not depend on regional settings. Null fields and other types return their own text. Text that
// does not fit the layout raises an exception instead of passing through.
std::string FieldValueAsText(const TUniField& field) {
  TFieldType t = field.DataType();
  if (!IsDateOrTimeFieldType(t) || field.IsNull()) return field.AsString();
  std::string_view s = field.AsStringView();
  size_t p = 0;
  // 1899-12-30 is day zero of TDateTime, so a pure time value is encoded with no day part.
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, se = 0;
  bool ok = true;
  if (t != TFieldType::ftTime)
    ok = ReadNumber(s, p, 4, y) && Expect(s, p, '-') && ReadNumber(s, p, 2, mo) && Expect(s, p, '-') &&
         ReadNumber(s, p, 2, d);
  // The time part may be absent: a ftDateTime text "2024-03-05" gives "2024-03-05 00:00:00".
  // Anything after the seconds, such as a fraction, is not read.
  if (ok && t != TFieldType::ftDate && p < s.size()) {
    // Only ftDateTime has a date in front, so only there must a space come before the hour.
    if (t == TFieldType::ftDateTime) ok = Expect(s, p, ' ');
    ok = ok && ReadNumber(s, p, 2, h) && Expect(s, p, ':') && ReadNumber(s, p, 2, mi) && Expect(s, p, ':') &&
         ReadNumber(s, p, 2, se);
  }
  TDateTime dt = 0;
  if (!ok || !TryEncodeDateTime(y, mo, d, h, mi, se, 0, dt))
    throw Exception("'" + std::string(s) + "' is not a valid date and time");
  if (t == TFieldType::ftDate) return FormatDateTime("yyyy-mm-dd", dt);
  if (t == TFieldType::ftTime) return FormatDateTime("hh:nn:ss", dt);
  return FormatDateTime("yyyy-mm-dd hh:nn:ss", dt);
}

std::string MakeParamName(std::string_view columnName) {
  std::string s(columnName);
  static const char kPunctuation[] = ".-:\"\\?|`~!@#$%^&*()[]<>";
  for (char& c : s) {
    if (c == ' ' || c == '\'') c = '_';
    for (const char* p = kPunctuation; *p; ++p)
      if (c == *p) c = '_';
  }
  std::string cleaned;
  for (char c : s)
    if (c != '\n' && c != '\r') cleaned.push_back(c);
  // Unlike the other punctuation, a slash ends the name: "price/unit" gives "p_price_0".
  size_t slash = cleaned.find('/');
  if (slash != std::string::npos) cleaned.resize(slash);
  std::string name = "p_" + cleaned;
  // Cutting to 28 before adding "_0" keeps the whole name within 30 bytes, prefix and suffix
  // included.
  if (name.size() > 28) name.resize(28);
  return name + "_0";
}

// With all parts set the form is user@server:port:database. Empty parts drop out along with their
// separator.
std::string GetConnectionCaption(const TUniConnection& c) {
  std::string r;
  if (!c.Username().empty()) r += c.Username() + "@";
  if (!c.Server().empty()) r += c.Server() + ":";
  if (c.Port() > 0) r += IntToStr(c.Port()) + ":";
  if (!c.Database().empty()) r += c.Database();
  // Without a database the text would end in the colon of the server or port.
  if (!r.empty() && r.back() == ':') r.pop_back();
  return r;
}

void ReopenIfDBF(TUniConnection& connection) {
  if (connection.ProviderKind() != TDBKind::DBF) return;
  connection.Disconnect();
  connection.Connect();
}

std::string NumericDisplayFormat(TFieldType type, int precision, int scale) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc: return "#0";
    // A negative precision counts as 0, since a negative count cast to size_t would ask for a huge
    // string.
    case TFieldType::ftFloat: return "#0." + std::string(static_cast<size_t>(std::max(precision, 0)), '#');
    case TFieldType::ftBCD: return "#0." + std::string(static_cast<size_t>(std::max(scale, 0)), '#');
    default: return {};
  }
}

void SetNumericDisplayFormats(TUniQuery& query) {
  for (int i = 0; i < query.FieldCount(); ++i) {
    TUniField& f = query.Fields(i);
    const std::string format = NumericDisplayFormat(f.DataType(), f.Precision(), f.Scale());
    // Types without a pattern, such as ftLargeint and ftCurrency, keep the display format they
    // had.
    if (!format.empty()) f.SetDisplayFormat(format);
  }
}

std::string FormatDisplayValue(std::string_view text, std::string_view format) {
  // Only patterns with at least one decimal place change the text; "#0" and "#0." return it as it
  // came.
  if (format.size() <= 3 || format.substr(0, 3) != "#0.") return std::string(text);
  double v = 0;
  if (!TryStrToFloat(text, v) || !std::isfinite(v)) return std::string(text);
  const size_t decimals = std::min<size_t>(format.size() - 3, 30);
  // Plain digits of a double need at most 309 before and 324 after the point.
  char buf[700];
  std::string s(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
  const size_t point = s.find('.');
  // Rounds only when the shortest exact form has too many decimals, so 1.5 under "#0.####" stays
  // 1.5. Under "#0.##", 1.239 becomes 1.24, and 1.999 becomes 2.00, then 2 once zeros and point
  // are removed. The zero loop stops at the point, so zeros of the whole part survive.
  if (point != std::string::npos && s.size() - point - 1 > decimals) {
    s.assign(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, static_cast<int>(decimals)).ptr);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative value can round to nothing: -0.001 under "#0.##" passes through -0.00 to -0,
  // which is shown as 0.
  if (s == "-0") s = "0";
  return s;
}
