// Turns a file's text into the value of one destination column: the one rule
// every writer uses, whether it binds the value to a statement parameter or
// writes it into a script as an SQL literal.
//
// Compile() works out once per work what each column needs (its class from
// the field type, null marker, decimal places and digits, integer range,
// length limit, resolved date format, binary floating point or exact
// decimal); Convert() then reads a value by that plan. It never raises and
// allocates nothing per accepted value: the texts it returns are views into
// the value itself or into buffers the converter reuses, valid until the next
// Convert().
//
// A value is written as the value it is or its row is rejected: a text the
// column cannot hold (text in a number column, a fraction in an integer
// column, more decimal places than the column keeps, a number beyond the
// column's range or a negative one in an unsigned column, a number whose separators contradict the column's decimal
// separator, a text longer than the column, an impossible date, a date in
// no ISO form for a column without a date format, a time the server's TIME
// notation does not write, a fraction of seconds or a time of day the column
// would drop) gives Reject with its reason, so that a live load and a script
// written for the same rows agree. A column whose date format is "detect
// per record" reads each value by the format detected from it and hands it
// over in ISO form (the one case that allocates per value).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "UDateFormatParser.h"
#include "UFieldTypes.h"
#include "UNumberFormatParser.h"

class TTableStruct;

enum class TColumnValueKind : uint8_t {
  Null,
  Integer,   // Integer holds it
  Double,    // Double holds it (a FLOAT, DOUBLE or REAL column)
  Decimal,   // Text holds an exact number text for the server to read
  Text,      // Text holds the text
  Bytes,     // Text holds the bytes of a binary column
  DateTime,  // Text holds the date or time text the server gets
  Reject     // Text holds the reason
};

struct TColumnValue {
  TColumnValueKind Kind = TColumnValueKind::Null;
  int64_t Integer = 0;
  double Double = 0;
  std::string_view Text;
};

// How a column's values are read.
enum class TColumnClass : uint8_t { Text, TextLob, BinaryLob, Boolean, Integer, Number, Date, Time };

// What a column needs, worked out once.
struct TColumnPlan {
  std::string Name;
  TFieldType FieldType = TFieldType::ftUnknown;
  TColumnClass Class = TColumnClass::Text;
  bool HasNullMarker = false;
  std::string NullMarker;
  // Number columns: digits and decimal places of a DECIMAL, FLOAT(M,D) or
  // DOUBLE(M,D) (-1: not known); binary floating point (FLOAT, DOUBLE,
  // REAL) and single precision; no negative numbers (UNSIGNED).
  int Precision = -1;
  int Scale = -1;
  bool BinaryFloat = false;
  bool SingleFloat = false;
  bool Unsigned = false;
  // Integer columns: the range of the column's database type, when known.
  bool HasRange = false;
  int64_t Min = 0;
  uint64_t Max = 0;
  // Time, date-time and time-stamp columns: the digits of a fraction of
  // seconds the column keeps (-1: not known).
  int FractionDigits = -1;
  // Text columns: the most characters (or, with LengthInBytes, bytes) the
  // column keeps; -1 when not known.
  int64_t MaxLength = -1;
  bool LengthInBytes = false;
  // Date columns: the format the values are converted by; empty (or "auto
  // detect" never resolved) when the column takes ISO texts only. A TIME
  // column without one, or whose format is "hh24:mi:ss" or the detection's
  // date-and-time default, takes the server's TIME notation.
  std::string DateFormat;
  bool HasDateFormat = false;
  TDateFormatParser::TResolvedFormat ResolvedDateFormat;
  // The format is the ISO form "yyyy-mm-dd", "yyyy-mm-dd hh24:mi:ss",
  // "yyyy-mm-ddThh24:mi:ss" or "hh24:mi:ss" (its length in characters; 0
  // for any other): a value of exactly that form is checked as such.
  size_t IsoFormatLength = 0;
  char IsoFormatSeparator = 0;
  // A date column of an ISO date or date-and-time format hands every value
  // over in ISO form ("yyyy-mm-dd", "yyyy-mm-dd hh:mi:ss" with the fraction
  // kept), which the server and the format's string-to-date function read
  // alike (see SetIsoOutput).
  bool IsoOutput = false;
  // The kind the column's first number value gave.
  TNumberFormat NumberKind = TNumberFormat::nfUndefined;
  // The column's decimal separator: "," when the settings say so or the
  // first value showing a separator had a decimal comma, "." when it had
  // none; 0 while no value showed one. The other character groups
  // thousands, and a value that contradicts the two is refused.
  char DecimalSeparator = 0;
};

class TColumnValueConverter {
public:
  TColumnValueConverter() = default;
  TColumnValueConverter(const TColumnValueConverter&) = delete;
  TColumnValueConverter& operator=(const TColumnValueConverter&) = delete;

  // The plan of every field of the structure's FieldNames. Without field
  // types (a file target) the columns named in dateColumns are date columns
  // and those in numberColumns number columns. Resets the number kinds.
  void Compile(TTableStruct& ts, const std::vector<bool>& dateColumns, const std::vector<bool>& numberColumns);

  TColumnValue Convert(int column, std::string_view text);

  // Asks a date column of an ISO date or date-and-time format for its
  // values in ISO form, so that they can be stored without the format's
  // string-to-date function; false (and nothing changed) for any other
  // column. Until the next Compile.
  bool SetIsoOutput(int column);

  int ColumnCount() const { return static_cast<int>(FPlans.size()); }
  const TColumnPlan& Plan(int column) const { return FPlans[static_cast<size_t>(column)]; }

  // The number text of value for the column by the column's kind (the
  // first value decides it); the mode is the number parser's.
  std::string ParseNumber(int column, std::string_view value, std::string_view mode);

  TNumberFormatParser& NumberParser() { return FNumberParser; }

  // Plain integer (optional sign, digits) and plain decimal number
  // (optional fraction and exponent) texts.
  static bool IsIntegerText(std::string_view text);
  static bool IsDecimalText(std::string_view text);
  // "", "-", "--", "null" in any letter case, the empty-value words, and
  // the zero dates of the database kinds.
  static bool IsEmptyDate(std::string_view text);
  // A text of ISO form: yyyy-mm-dd, then optionally a blank or "T" and
  // hh:mi:ss, then optionally a fraction of one to six digits; a real
  // calendar date and time of day.
  static bool IsIsoDateTimeText(std::string_view text);
  // hh:mi:ss, then optionally a fraction of one to six digits.
  static bool IsIsoTimeText(std::string_view text);

private:
  TColumnValue ConvertBoolean(const TColumnPlan& plan, std::string_view value);
  TColumnValue ConvertNumber(TColumnPlan& plan, std::string_view value);
  TColumnValue ConvertDate(const TColumnPlan& plan, std::string_view value);
  TColumnValue CheckLength(const TColumnPlan& plan, TColumnValueKind kind, std::string_view value);
  // The number text of a trimmed value by the column's decimal separator,
  // 1 or 0 for a yes/no word; empty when it is no number of the column.
  std::string_view NumberText(TColumnPlan& plan, std::string_view value);
  TColumnValue IntegerValue(const TColumnPlan& plan, std::string_view number, std::string_view value);
  TColumnValue Reject(std::string_view value, std::string_view why);

  std::vector<TColumnPlan> FPlans;
  TNumberFormatParser FNumberParser;
  TDateFormatParser* FDateParser = nullptr;
  std::string FNumber;  // reused number text
  std::string FDate;    // reused date text of a value detected on its own or rebuilt in ISO form
  std::string FReason;  // reused reject reason
  TDateFormatParser::TValueParts FDateParts;  // the parts of a value read by its column's format
  char FDigits[24] = {};
};
