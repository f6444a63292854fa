// The description of a table's columns that both sides of a conversion
// share: names, field types, per-column date formats, null markers and number
// flags, the database kind and its date-format parser, schema, table, load
// type and update key. It also infers from up to ten sample rows each
// column's field type, the date formats of columns marked "auto detect" and,
// for file targets, the date and number columns.
//
// Look-ups by name in the string lists ignore letter case and blanks at the
// end of a name; FieldTypes compares names exactly.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "UFieldTypes.h"
#include "USampleRows.h"
#include "UStringList.h"

class TDateFormatParser;

// The parser of a kind from AppHooks().DateFormatParserFactory; the neutral
// one for an empty kind name or without a factory.
std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& dbType);

class TTableStruct {
public:
  TTableStruct();
  virtual ~TTableStruct();
  TTableStruct(const TTableStruct&) = delete;
  TTableStruct& operator=(const TTableStruct&) = delete;

  // name=format; the value "auto detect" (any letter case) asks for detection.
  TStringList DateFormats;
  // name=value: a source value equal to it is written as NULL.
  TStringList NullIfs;
  // Columns written as numbers (file targets).
  TStringList NumberFields;
  // Column names as fetched from the database, in the table's order.
  TStringList DBFieldNames;
  // name=native database type.
  TStringList FieldDBTypes;
  // Field type per column name (names compared exactly).
  std::unordered_map<std::string, TFieldType> FieldTypes;
  // The columns in order; the position is the column index.
  TStringList FieldNames;
  std::string Schema;
  std::string TableName;
  // "Append", "Replace", "Update" or "Upsert" (the texts of TLoadType).
  std::string LoadType;
  // The key column of "Update" and "Upsert".
  std::string UpdateKey;
  // The decimal separator floats are read with when types are inferred: the
  // user's locale's.
  char DecimalSeparator;

  // Database kind name ("MySQL" ...); empty for a text source.
  const std::string& DBType() const { return FDBType; }
  // The parser of DBType; never absent.
  TDateFormatParser& DateFormatParser() const { return *FDateFormatParser; }

  // Empties every list and text and sets LoadType "Replace"; DBType and the
  // parser stay.
  void Reset();
  // Nothing when name equals DBType; otherwise stores it and makes the
  // parser of that kind.
  void SetDBType(const std::string& name);
  void SetFieldNames(const TStringList& list) { FieldNames = list; }
  // name=type name per entry of FieldNames ("ftString"; empty without a type).
  TStringList GetFieldTypesText() const;
  // The column's field type is ftDate, ftTime, ftDateTime or ftTimeStamp.
  // Raises "Dictionary key does not exist" for a name without a type.
  bool IsDateTimeField(const std::string& name) const;
  // Some DateFormats value is "auto detect" in any letter case.
  bool HasAutoDetectDateFormat() const;
  // Position of a column in FieldNames, or -1.
  int IndexOfField(const std::string& name) const;

  // Replaces each "auto detect" date format by the one detected in that
  // column's sample values (in the parser's database form).
  void ReadSourceSample(const TSampleRows& sample);
  // Fills DateFormats and NumberFields from the sample: date columns get
  // their detected format, other all-numeric columns become number fields.
  void ReadSourceSampleForToFile(const TSampleRows& sample);
  // Gives every column a field type inferred from the sample: ftMemo for
  // long values; for dates ftDate (no time of day), ftTime (no date),
  // ftTimeStamp (fractional seconds) or ftDateTime; then ftInteger,
  // ftLargeint, ftFloat (at most 15 significant digits, all a double holds
  // exactly), otherwise ftString.
  void ReadSourceSampleForFieldTypes(const TSampleRows& sample);

  // A detected generic format that counts as a date format: not "Cannot
  // Detect", no spreadsheet serial, not "yyyymm" or "yymmdd".
  static bool IsAcceptedDateFormat(const std::string& genericFormat);

private:
  std::string FDBType;
  std::unique_ptr<TDateFormatParser> FDateFormatParser;
};
