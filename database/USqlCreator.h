// Turns the description of one destination table into SQL text: the
// parameterised INSERT, UPDATE and upsert statements the write executors
// prepare, the INSERT used with array binding, the statements that empty the
// table, and, value by value, the SQL literal that stands in for a column's
// parameter when a statement is written out as plain text. It also answers
// the per-column questions the executors ask while they bind values (null
// marker, empty date, number text, date text), by column index and without
// building text per value where it can.
//
// The creator reads the table structure and never changes it, except for the
// date formats that GetDateTimeValue detects and ClearDateFormats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UDBHelper.h"
#include "UFieldTypes.h"
#include "UNumberFormatParser.h"
#include "USampleRows.h"
#include "UStringList.h"
#include "USysUtils.h"

class TTableStruct;

// How a number value is wrapped: NumberInt(...)/NumberLong(...) in any
// letter case, an accounting negative "(5)", or not at all; Refused for a
// parenthesis in any other place.
enum class TNumberWrap { None, Wrapper, Negative, Refused };

class TSqlCreator {
public:
  TSqlCreator();
  virtual ~TSqlCreator();
  TSqlCreator(const TSqlCreator&) = delete;
  TSqlCreator& operator=(const TSqlCreator&) = delete;

  // Keeps the structure (not owned) and makes the dialect of its DBType.
  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* TableStruct() const { return FTableStruct; }
  // The dialect; raises when the structure's kind has none.
  TDBHelper& DBHelper() const;

  // Parameter names, column classes, number kinds and parameter
  // expressions, computed again from the structure.
  void Prepare();

  // --- statements ---------------------------------------------------------
  // Prepare, then the statement of the load type: UPDATE for "update",
  // upsert for "upsert", INSERT for anything else (letter case ignored).
  std::string GetSql();
  std::string GetInsertSql() const;
  // Raises when the update key names no column: an UPDATE without its
  // WHERE part would change every row of the table.
  std::string GetUpdateSql() const;
  std::string GetUpsertSql() const;
  // Prepare, then the INSERT used with array binding.
  std::string GetBatchInsertSql();
  std::string GetTruncateSql() const { return "truncate table " + GetFullTableName(); }
  std::string GetDeleteSql() const { return "delete from " + GetFullTableName(); }
  std::string GetFullTableName() const;
  std::string QuoteName(std::string_view name) const { return DBHelper().QuoteName(name); }

  // --- values -------------------------------------------------------------
  // sql with the column's parameter replaced by the SQL literal of value.
  // Raises for a value that cannot be written for the column's type.
  virtual std::string FillParamValue(const std::string& sql, int column, std::string_view value);
  // The field has a null marker and value equals it, both in upper case.
  bool IsNullMarker(std::string_view fieldName, std::string_view value) const;
  // The same by column index (after Prepare), building no text.
  bool IsNullMarkerAt(int column, std::string_view value) const;
  // "", "-", "--", "null", "N/A" in any letter case, and the zero dates.
  static bool IsEmptyDate(std::string_view text);
  // The structure's parser's conversion of value for the field's format.
  std::string ConvertDateValue(const std::string& fieldName, std::string_view value);
  // The same by column index (after Prepare); valid until the next call.
  const std::string& ConvertDateValueAt(int column, std::string_view value);
  // Whether the column has a date format (after Prepare): neither empty nor
  // a detection that never took place.
  bool HasResolvedDateFormat(int column) const;
  // The kind the column's first number value gave (nfUndefined before it).
  TNumberFormat NumberKindAt(int column) const;
  // The number text of value for the column; the first value of a column
  // decides how the column's numbers are read until the next Prepare.
  std::string ParseNumber(int column, std::string_view value, std::string_view mode);
  // The same into a reused buffer (or a view of value itself when it needs
  // no rewriting).
  std::string_view ParseNumberTo(int column, std::string_view value, std::string_view mode, std::string& buffer);
  // The number text of value read by its own kind, whatever the column's.
  std::string_view ParseNumberAlone(std::string_view value, std::string_view mode, std::string& buffer) const;
  // The date-time of value; a column without a format takes the format of
  // its first value.
  TDateTime GetDateTimeValue(int column, std::string_view value);

  TFieldType GetColumnFieldType(int column) const;
  std::string GetColumnDBType(int column) const;
  // Decimal places of a "decimal(p,s)" or "numeric(p,s)" column (after
  // Prepare); -1 when the column's database type does not tell.
  int GetColumnScale(int column) const;
  // Whether the column keeps binary floating-point numbers (FLOAT, DOUBLE,
  // REAL) by its field type and its database type (after Prepare): a
  // number read here is the number the server would read from the text.
  bool IsBinaryFloatColumn(int column) const;
  const std::string& GetParamName(int column) const { return FParamNames[column]; }
  const std::string& GetParamExpr(int column) const { return FParamExprs[column]; }
  bool HasLobColumns() const { return !FLobColumns.Empty(); }
  bool HasBinaryLob() const { return FHasBinaryLob; }
  bool IsDateColumn(std::string_view name) const { return FDateColumns.IndexOf(name) >= 0; }
  bool IsNumberColumn(std::string_view name) const { return FNumberColumns.IndexOf(name) >= 0; }
  bool IsLobColumn(std::string_view name) const { return FLobColumns.IndexOf(name) >= 0; }
  const TStringList& ParamNames() const { return FParamNames; }
  const TStringList& ParamExprs() const { return FParamExprs; }

  std::string GetDBType() const;
  std::string GetSchema() const;
  std::string GetTableName() const;
  std::string GetLoadType() const;
  std::string GetUpdateKey() const;
  void ClearDateFormats();

  // For file targets.
  void ReadSourceSampleForToFile(const TSampleRows& sample);
  void AddSourceNumberColumns(const TTableStruct& source);

  // Whether the text is a plain integer (optional sign, digits) or a plain
  // decimal number (optionally with fraction and exponent).
  static bool IsIntegerText(std::string_view text);
  static bool IsDecimalText(std::string_view text);
  // The wrapping of a trimmed number text, and the trimmed text inside it
  // (the text itself when it has none). A negative's inside has no sign.
  static TNumberWrap UnwrapNumber(std::string_view text, std::string_view& inner);

  TNumberFormatParser& NumberParser() { return FNumberParser; }

private:
  void BuildParamNames();
  void ClassifyColumns();
  void BuildParamExprs();
  std::string DateParamExpr(int column) const;
  const std::string& FieldName(int column) const;
  // The literal of one value (the text that replaces the placeholder in
  // replaced, the whole date expression for a null or current date).
  std::string ValueLiteral(int column, std::string_view value, bool& wholeExpression);

  bool FHasBinaryLob = false;
  TStringList FParamNames;
  TStringList FDateColumns;
  TStringList FNumberColumns;
  TStringList FLobColumns;
  TStringList FParamExprs;
  TNumberFormatParser FNumberParser;
  std::vector<TNumberFormat> FNumberKinds;
  TStringList FSourceNumberColumns;
  TTableStruct* FTableStruct = nullptr;
  std::unique_ptr<TDBHelper> FDBHelper;

  // Per column, computed by Prepare.
  std::vector<std::string> FColumnDateFormats;
  std::vector<bool> FColumnHasNullMarker;
  std::vector<std::string> FColumnNullMarkers;  // upper case
  std::vector<int> FColumnScales;
  std::vector<bool> FColumnBinaryFloat;
  std::string FNumberBuffer;
};
