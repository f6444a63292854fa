// The date contract: detects the generic format of a value or of a sample
// column, translates generic formats into a database's notation, and rewrites
// date values into text that the database's string-to-date function accepts.
//
// The neutral class serves database kinds without a parser of their own; each
// other kind has a subclass overriding the virtual operations. Construction is
// two-phase (the lookup lists are built through the subclass's translation):
// always create parsers with New<T>(). A parser keeps the state of its last
// conversion and its regular expressions' match data: one parser serves one
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "UDateFormatDetector.h"
#include "UDateLocaleTranslator.h"
#include "UFieldTypes.h"
#include "URegex.h"
#include "USampleRows.h"
#include "UStringList.h"
#include "USysUtils.h"

class TDateFormatParser {
public:
  // Creates a parser of class T (TDateFormatParser or a subclass) and builds
  // its lists. The locale facts default to the user's locale.
  template <class T = TDateFormatParser>
  static std::unique_ptr<T> New(const TDateLocaleFacts& facts = TDateLocaleFacts::System()) {
    std::unique_ptr<T> parser(new T(facts));
    parser->Init();
    return parser;
  }

  virtual ~TDateFormatParser();
  TDateFormatParser(const TDateFormatParser&) = delete;
  TDateFormatParser& operator=(const TDateFormatParser&) = delete;

  // --- detection --------------------------------------------------------
  // The generic format of one value, or "Cannot Detect"; empties the caches.
  std::string DetectValueFormat(std::string_view value);
  // The database format of one value; GetDefaultFormat when not recognised.
  virtual std::string DetectFormat(std::string_view value);
  // The database format of a sample column. Among the table rows that match
  // every usable value (non-empty, not "N/A") the first in table order wins;
  // when no row fits them all, the last usable value decides. Unrecognised,
  // no rows or a column beyond the first row's values: GetDefaultFormat.
  std::string DetectColumnFormat(const TSampleRows& rows, int64_t column);
  // The generic format of a sample column by the same rule, without the
  // translation: "Cannot Detect" when the deciding value was not recognised,
  // "CANNOT DETECT" when the column has no non-empty value.
  std::string DetectColumnFormatRaw(const TSampleRows& rows, int64_t column);

  // --- formats ----------------------------------------------------------
  // TranslateFormat of "yyyy-mm-dd hh24:mi:ss".
  std::string GetDefaultFormat() const;
  // Generic format -> database format (the neutral parser: unchanged).
  virtual std::string TranslateFormat(std::string_view genericFormat) const;
  // TranslateFormat, mapping any ISODate format to the ISO pattern first.
  std::string TranslateIsoFormat(std::string_view format) const;
  // The format text, or an expression in which "ParamName" stands for the
  // parameter, that the SQL text puts beside a value of this format.
  virtual std::string GetSqlDateFormat(std::string_view format, TFieldType fieldType) const;
  // The generic format behind a database format (exact letter case first,
  // then ignoring case), or the empty text when the format is unknown.
  std::string GenericFormatOf(std::string_view dbFormat) const;
  // The detector expression of a generic format, or the empty text.
  std::string FormatRegex(std::string_view genericFormat) const;
  // "Auto Detect" followed by every database format in table order.
  const TStringList& FormatChoices() const { return FFormatChoices; }
  // Whether a generic format carries fractional seconds (a lower-case "f" or
  // an ISODate), or a time-zone offset ("TZR" or an ISODate).
  static bool FormatHasFraction(std::string_view genericFormat);
  static bool FormatHasTimeZone(std::string_view genericFormat);

  // --- conversion -------------------------------------------------------
  // The value rewritten for the database. format is a database format, a
  // generic format or "detect per record". The answer stays valid until the
  // next call.
  const std::string& ConvertValue(std::string_view value, std::string_view format);
  // A format looked up once, for converting many values by it without
  // looking it up again.
  struct TResolvedFormat {
    std::string Given;    // as given
    std::string Current;  // the generic format it stands for (or itself)
    bool PerRecord = false;
    bool Convert = false;  // its values are rewritten
    bool Excel = false;    // an Excel serial number
    // The detector rows a value of the format is read by, first fit wins
    // (empty: a format the table does not know, whose values name their
    // own).
    std::vector<int64_t> Rows;
  };
  TResolvedFormat ResolveFormat(std::string_view format) const;
  const std::string& ConvertValue(std::string_view value, const TResolvedFormat& format);
  // Empties the per-format caches of local month names and AM/PM words.
  void ResetFormatCaches();
  // The date-time a value of the given format (generic or database) stands
  // for, as written (a time-zone offset is not applied). A database format
  // serving several table rows reads the value by the first row it fits; a
  // format the table does not know, by the value's own shape. A value that
  // fits none gives 1900-01-01. Raises Exception for an impossible date or
  // time (2020-02-30, 24:00:00).
  TDateTime StrToDateTime(std::string_view value, std::string_view format) const;
  // Whether the value reads as a real date-time of the format (neither
  // another shape nor an impossible date or time).
  bool IsValueOfFormat(std::string_view value, std::string_view format) const;
  // The value read by the format detected from it (the first row of the
  // table that fits it), written in the ISO form a database reads without
  // a format: "yyyy-mm-dd", "hh:mi:ss" or "yyyy-mm-dd hh:mi:ss" by the parts
  // the format carries, the fraction of seconds after a "." with its digits
  // as written; a time-zone offset is not applied. out is reused.
  enum class TDetectedDate { None, Valid, Impossible };
  TDetectedDate DetectedIsoText(std::string_view value, std::string& out) const;
  // The parts of a value as a row of the table reads them (not checked for
  // a real date): the fraction of seconds with its digits as written.
  struct TValueParts {
    int Year = 1900, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    char Fraction[9] = {};
    int FractionDigits = 0;
    bool HasDate = false, HasTime = false;
    // How many digits each part was written with (0: the value has no such
    // part; a month name counts as the digits of its number).
    uint8_t YearDigits = 0, MonthDigits = 0, DayDigits = 0, HourDigits = 0, MinuteDigits = 0, SecondDigits = 0;
    bool Excel = false;  // a spreadsheet serial number, read into Serial
    TDateTime Serial = 0;
  };
  // The value read by a resolved format (not "detect per record"), as
  // IsValueOfFormat reads it: None when no row of the format reads it,
  // Impossible for an impossible date or time. Allocates nothing once the
  // parser has read a value of the same length.
  TDetectedDate ReadValueOfFormat(std::string_view value, const TResolvedFormat& format, TValueParts& out) const;

  // State of the last conversion.
  const std::string& GivenFormat() const { return FGivenFormat; }
  const std::string& CurrentFormat() const { return FCurrentFormat; }
  const std::string& Value() const { return FValue; }

  const TDateFormatDetector& Detector() const { return FDetector; }
  const TDateLocaleTranslator& LocaleTranslator() const { return FLocaleTranslator; }

protected:
  explicit TDateFormatParser(const TDateLocaleFacts& facts);
  // Second phase of construction: builds the lists through the virtual
  // operations of the final class.
  void Init();

  // Fills the formats whose values the subclass rewrites itself.
  virtual void BuildConvertFormats() {}
  // Rewrites FValue for a format of the convert formats.
  virtual void ConvertFormatValue() {}
  // The last clean-up of FValue.
  virtual void NormalizeValue() {}

  void AddConvertFormat(std::string_view genericFormat);
  bool IsConvertFormat(std::string_view genericFormat) const;

  // --- value-rewriting steps (work on FValue and FCurrentFormat) ---------
  bool IsIsoDateFormat() const;
  bool HasFraction() const;
  // Removes the fraction behind a clock time's seconds ("10:20:30.123",
  // "10:20:30:123PM"); an AM/PM word behind it stays, and a time without
  // a fraction keeps its seconds.
  void StripFraction();
  bool HasTimeZone() const;
  // Removes a trailing "Z" or signed offset after the time, then a trailing
  // "GMT" or "UTC" word.
  void StripTimeZone();
  // The date inside ISODate("...").
  void UnwrapIsoDate();
  // The literal letters of a format in capitals, as the detector read them:
  // a "t" between digits, a "z" after the last digit, a final "utc"/"gmt".
  void UpperCaseLiterals();
  // The first "T" between two digits (the separator of an ISO date and
  // time) becomes a blank; the T of a day or month name stays.
  void ReplaceTSeparator();
  // One trailing "Z" is removed.
  void StripZuluSuffix();
  bool HasDayName() const;
  // Removes the day name: up to the first "," for a format with "dy,",
  // else up to the first blank; a value whose comma is gone (rewritten by
  // a subclass) loses the name up to its first blank, and a value with
  // neither keeps what it has.
  void StripDayName();
  bool NeedsAmPmTranslation();
  void NormalizeAmPm();
  bool NeedsMonthTranslation();
  void NormalizeMonthNames();
  void MonthNamesToNumbers();
  // Spreadsheet serial number (day 0 = 1899-12-30) to date/time text.
  void ConvertExcelSerial();

  // Every generic format of the table, in order (for BuildConvertFormats).
  const TDateFormatDetector& Table() const { return FDetector; }

  // The base of GetSqlDateFormat: a known database format as it stands, any
  // other format through TranslateIsoFormat (so a translated format is not
  // translated twice).
  std::string SqlFormatBase(std::string_view format) const;
  // For n from 12 down to 1, the first run of n lower-case "f" becomes
  // replacement(n).
  static void ReplaceFractionRuns(std::string& format, std::string (*replacement)(int n));
  // Every occurrence of from becomes to (case-sensitive).
  static void ReplaceAllIn(std::string& s, std::string_view from, std::string_view to);
  // Only the first occurrence.
  static void ReplaceFirstIn(std::string& s, std::string_view from, std::string_view to);

  std::string FGivenFormat;
  std::string FCurrentFormat;
  std::string FValue;

private:
  // Hashing that also takes string views, so look-ups build no text.
  struct TExactHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  struct TCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct TCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using TExactMap = std::unordered_map<std::string, int64_t, TExactHash, std::equal_to<>>;
  using TCaselessMap = std::unordered_map<std::string, int64_t, TCaseHash, TCaseEqual>;

  // Detector row of a generic format, or -1.
  int64_t RowOfGeneric(std::string_view genericFormat) const;
  // Detector row behind a database format, or -1.
  int64_t RowOfDbFormat(std::string_view dbFormat) const;
  // ResolveFormat without the rows, which converting does not need.
  TResolvedFormat ResolveForConversion(std::string_view format) const;
  // The rows a format may stand for, in the order they are tried.
  void RowsOfFormat(std::string_view format, std::vector<int64_t>& rows) const;
  // StrToDateTime without its default: false when no row of the format
  // reads the value; raises for an impossible date or time.
  bool StrToDateTimeOrNone(std::string_view value, std::string_view format, TDateTime* out = nullptr) const;
  std::string DetectColumn(const TSampleRows& rows, int64_t column, bool raw);
  // False when the value does not match the row's expression.
  bool RowToDateTime(int64_t row, std::string_view value, int depth, TDateTime& out) const;
  // The parts of a value as the row reads them (not checked for a real
  // date); false when the value does not match the row's expression.
  bool RowToParts(int64_t row, std::string_view value, int depth, TValueParts& out) const;

  TDateFormatDetector FDetector;
  TDateLocaleTranslator FLocaleTranslator;
  // Database format -> detector row (the generic format behind it).
  std::vector<std::string> FDbFormatNames;
  std::vector<std::string> FRowDbFormats;
  TExactMap FDbFormatsExact;
  TCaselessMap FDbFormatsCaseless;
  // Generic format -> detector row.
  TExactMap FFormatRowsExact;
  TCaselessMap FFormatRowsCaseless;
  std::vector<std::string> FConvertFormats;
  std::vector<std::string> FMonthFormats;
  std::vector<std::string> FAmPmFormats;
  TStringList FFormatChoices;
  TRegex FFractionRegex;
  TRegex FOffsetRegex;
  // Per detector row, what each capture group holds (year, month, ...).
  std::vector<std::vector<uint8_t>> FGroupParts;
  mutable std::vector<TRegexGroup> FGroups;
  mutable std::string FNormalized;  // the value being read, normalised
};
