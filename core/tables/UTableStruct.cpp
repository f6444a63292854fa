/*
 * Works out from sample rows which columns of a table hold dates, numbers or text. A date parser
 * chosen by database type detects the formats, and three separate passes use it: one fills in
 * formats marked "auto detect", one lists date and number columns for file output, and one assigns
 * field types. A field's position in FieldNames is also its column in the sample, so both must
 * have the same order. Set the database type before a pass, because changing it replaces the
 * parser but does not redo earlier results.
 */
#include "UTableStruct.h"

#include "ColumnTypeTests.h"
#include "UAppHooks.h"
#include "UDateFormatParser.h"
#include "UFieldNameUtils.h"
#include "ULoadType.h"
#include "ULogFileUtils.h"
#include "USysUtils.h"

namespace {

std::string SampleColumnCount(const TSampleRows& sample) { return IntToStr(sample.front().size()); }

// "FieldName: a FieldIndex: 3 >  Source Column Count: 3 - 1"
std::string ColumnRangeText(const std::string& name, int index, const TSampleRows& sample) {
  return "FieldName: " + name + " FieldIndex: " + IntToStr(index) + " > " + " Source Column Count: " +
         SampleColumnCount(sample) + " - 1";
}

[[noreturn]] void RaiseColumnRange(const std::string& operation, const std::string& name, int index,
                                   const TSampleRows& sample) {
  throw Exception("Column Count should not > " + SampleColumnCount(sample) + "\r\n" + " TTableStruct." +
                  operation + ", " + ColumnRangeText(name, index, sample));
}

}  // namespace

std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& dbType) {
  const auto& factory = AppHooks().DateFormatParserFactory;
  // An empty type, an absent factory and a factory that returns null all end at the general
  // parser, so the result does not depend on the type being known.
  if (!dbType.empty() && factory)
    if (auto parser = factory(dbType)) return parser;
  return TDateFormatParser::New();
}

TTableStruct::TTableStruct() : DecimalSeparator(GetDecimalSeparator()), FDateFormatParser(TDateFormatParser::New()) {}

TTableStruct::~TTableStruct() = default;

// The database type, its parser and the decimal separator survive a reset, and the load type
// returns to Replace rather than to an empty text.
void TTableStruct::Reset() {
  Schema.clear();
  TableName.clear();
  UpdateKey.clear();
  LoadType = LoadTypeText(TLoadType::Replace);
  DBFieldNames.Clear();
  FieldDBTypes.Clear();
  FieldTypes.clear();
  DateFormats.Clear();
  NullIfs.Clear();
  NumberFields.Clear();
  FieldNames.Clear();
}

void TTableStruct::SetDBType(const std::string& name) {
  if (name == FDBType) return;
  // The parser is made before any member changes, so if making it throws, the old type and its
  // parser stay paired.
  auto parser = NewDateFormatParser(name);
  FDBType = name;
  FDateFormatParser = std::move(parser);
}

TStringList TTableStruct::GetFieldTypesText() const {
  TStringList out;
  for (const std::string& name : FieldNames) {
    const auto it = FieldTypes.find(name);
    // A field without a known type still gets its line, as "name=" with nothing after it.
    out.Add(name + "=" + (it == FieldTypes.end() ? std::string() : std::string(FieldTypeName(it->second))));
  }
  return out;
}

bool TTableStruct::IsDateTimeField(const std::string& name) const {
  const auto it = FieldTypes.find(name);
  // A name without a type raises instead of counting as no date, so field types must be filled
  // before this is asked.
  if (it == FieldTypes.end()) throw Exception("Dictionary key does not exist");
  switch (it->second) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return true;
    default:
      return false;
  }
}

bool TTableStruct::HasAutoDetectDateFormat() const {
  for (int i = 0; i < DateFormats.Count(); ++i)
    if (SameText(DateFormats.ValueFromIndex(i), "auto detect")) return true;
  return false;
}

int TTableStruct::IndexOfField(const std::string& name) const { return IndexOfFieldName(FieldNames, name); }

bool TTableStruct::IsAcceptedDateFormat(const std::string& genericFormat) {
  // Two six-digit patterns are refused along with failed detection and Excel formats. A column of
  // values like 120115 that was detected as "yymmdd" thus goes on to the number tests.
  const std::string upper = UpperCase(genericFormat);
  return upper != "CANNOT DETECT" && upper.find("EXCEL") == std::string::npos && genericFormat != "yyyymm" &&
         genericFormat != "yymmdd";
}

void TTableStruct::ReadSourceSample(const TSampleRows& sample) {
  // Without sample rows the "auto detect" marks stay in place, so HasAutoDetectDateFormat still
  // answers true afterwards.
  if (DateFormats.Empty() || sample.empty()) return;
  const int count = static_cast<int>(sample.front().size());
  for (int i = 0; i < DateFormats.Count(); ++i) {
    if (!SameText(DateFormats.ValueFromIndex(i), "auto detect")) continue;
    const std::string name = DateFormats.Names(i);
    const int index = IndexOfField(name);
    if (index < 0)
      throw Exception("TTableStruct.ReadSourceSample, FieldName: " + name + " is not a column of the table.");
    // Indexes start at zero: a sample with 3 columns allows 0 to 2, and index 3 raises.
    if (index >= count) throw Exception("TTableStruct.ReadSourceSample, " + ColumnRangeText(name, index, sample));
    DateFormats.SetValueFromIndex(i, FDateFormatParser->DetectColumnFormat(sample, index));
  }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& sample) {
  // This comes before the lists are cleared, so an empty sample keeps the earlier results.
  if (sample.empty()) return;
  DateFormats.Clear();
  NumberFields.Clear();
  const int count = static_cast<int>(sample.front().size());
  for (const std::string& name : FieldNames) {
    const int index = IndexOfField(name);
    if (index >= count) RaiseColumnRange("ReadSourceSampleForToFile", name, index, sample);
    const std::string raw = FDateFormatParser->DetectColumnFormatRaw(sample, index);
    // Dates are tried before numbers and a column joins one list at most; one that fails both is
    // in neither and is treated as plain text by its absence.
    if (IsAcceptedDateFormat(raw))
      DateFormats.Add(name + "=" + FDateFormatParser->TranslateFormat(raw));
    else if (ColumnTypeTests::IsAllNumeric(sample, index))
      NumberFields.Add(name);
  }
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& sample) {
  FieldTypes.clear();
  // String is the starting type and the fallback: a column that passes no test below keeps it, and
  // so does every column when the sample is empty.
  for (const std::string& name : FieldNames) FieldTypes[name] = TFieldType::ftString;
  if (sample.empty()) return;
  const int count = static_cast<int>(sample.front().size());
  for (int j = 0; j < FieldNames.Count(); ++j) {
    const std::string& name = FieldNames[j];
    if (j >= count) RaiseColumnRange("ReadSourceSampleForFieldTypes", name, j, sample);
    TFieldType& type = FieldTypes[name];
    // Length is tested first because it overrides the rest: one value of 256 bytes makes the
    // column a memo.
    if (ColumnTypeTests::HasLongValue(sample, j)) {
      type = TFieldType::ftMemo;
      continue;
    }
    const std::string raw = FDateFormatParser->DetectColumnFormatRaw(sample, j);
    if (IsAcceptedDateFormat(raw)) {
      const std::string translated = FDateFormatParser->TranslateFormat(raw);
      const bool fraction =
          TDateFormatParser::FormatHasFraction(raw) || translated.find("ff") != std::string::npos;
      // A column keeps what its values hold: a date alone is a date, a time
      // alone a time, fractional seconds a time stamp.
      const bool hasTime = raw.find("hh") != std::string::npos;
      const bool hasDate = raw.find("yy") != std::string::npos || raw.find("dd") != std::string::npos;
      // A fraction outranks the other parts, so even a time without a date becomes a time stamp.
      // Otherwise "yyyy-mm-dd" has no "hh" and gives a date, and a format with "hh" but neither
      // "yy" nor "dd" gives a time.
      if (fraction) type = TFieldType::ftTimeStamp;
      else if (!hasTime) type = TFieldType::ftDate;
      else if (!hasDate) type = TFieldType::ftTime;
      else type = TFieldType::ftDateTime;
    } else if (ColumnTypeTests::IsAllInteger(sample, j)) {
      // The number tests run from narrow to wide, so the first match is the smallest type that
      // holds the column: 5 and 7 give an integer, while 5 and 2147483648 fail this test and give
      // a large integer.
      type = TFieldType::ftInteger;
    } else if (ColumnTypeTests::IsAllInt64(sample, j)) {
      type = TFieldType::ftLargeint;
    } else if (ColumnTypeTests::IsAllFloat(sample, j, DecimalSeparator)) {
      // Values 12 and 1.5 together end here when the separator is a point. This test follows
      // DecimalSeparator, whereas the pass for file output accepts only a point.
      type = TFieldType::ftFloat;
    }
  }
}
