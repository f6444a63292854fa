// Turns the description of one destination table into SQL text: the
// parameterised INSERT, UPDATE and upsert statements the write executors
// prepare, the INSERT used with array binding, the statements that empty the
// table, and, value by value, the SQL literal that stands in for a column's
// parameter when a statement is written out as plain text. It owns the
// converter that reads every value for its column (compiled by Prepare), so
// that the executors that bind values and the script writer that writes
// literals read each value by the same rule.
//
// The creator reads the table structure and never changes it, except for the
// date formats that GetDateTimeValue detects and ClearDateFormats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UColumnValueConverter.h"
#include "UDBHelper.h"
#include "UFieldTypes.h"
#include "USampleRows.h"
#include "UStringList.h"
#include "USysUtils.h"

class TTableStruct;

// A statement split once into literal text and column slots, for writing it
// out row after row with every slot's value in place: Texts[0], then each
// slot's value followed by the next text. A slot of a date column covers
// the column's whole date expression: Prefix and Suffix stand around the
// value's literal, and a null takes the place of the whole expression.
struct TStatementTemplate {
  struct TSlot {
    int Column = 0;
    std::string Prefix, Suffix;
  };
  std::vector<std::string> Texts;
  std::vector<TSlot> Slots;
};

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
  // The two parts of GetInsertSql: the head up to and with "values"
  // ("insert into " + table + " (" + columns + ") " + CR LF + "  values"),
  // and the parenthesised parameter expressions of one row.
  std::string GetInsertHead() const;
  std::string GetInsertRowSql() const;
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
  // The converter of the destination's values, compiled by Prepare.
  TColumnValueConverter& Converter() { return FConverter; }
  // The SQL literal of a converted value of the column, appended to out:
  // the one place where values become SQL text. A value to Reject raises
  // its reason.
  void AppendLiteral(std::string& out, int column, const TColumnValue& value) const;
  // The statement (after Prepare) split at its parameter references.
  TStatementTemplate MakeTemplate(const std::string& sql) const;
  // sql with the column's parameter replaced by the SQL literal of value.
  // Raises for a value the column cannot take.
  virtual std::string FillParamValue(const std::string& sql, int column, std::string_view value);
  // The field has a null marker and value equals it, letter case ignored.
  bool IsNullMarker(std::string_view fieldName, std::string_view value) const;
  // "", "-", "--", "null", "N/A" in any letter case, and the zero dates.
  static bool IsEmptyDate(std::string_view text) { return TColumnValueConverter::IsEmptyDate(text); }
  // The structure's parser's conversion of value for the field's format.
  std::string ConvertDateValue(const std::string& fieldName, std::string_view value);
  // The number text of value for the column; the first value of a column
  // decides how the column's numbers are read until the next Prepare.
  std::string ParseNumber(int column, std::string_view value, std::string_view mode) {
    return FConverter.ParseNumber(column, value, mode);
  }
  // The date-time of value; a column without a format takes the format of
  // its first value.
  TDateTime GetDateTimeValue(int column, std::string_view value);

  TFieldType GetColumnFieldType(int column) const;
  std::string GetColumnDBType(int column) const;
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

  TNumberFormatParser& NumberParser() { return FConverter.NumberParser(); }

private:
  void BuildParamNames();
  void ClassifyColumns();
  void BuildParamExprs();
  std::string DateParamExpr(int column) const;
  const std::string& FieldName(int column) const;

  bool FHasBinaryLob = false;
  TStringList FParamNames;
  TStringList FDateColumns;
  TStringList FNumberColumns;
  TStringList FLobColumns;
  TStringList FParamExprs;
  TStringList FSourceNumberColumns;
  TTableStruct* FTableStruct = nullptr;
  std::unique_ptr<TDBHelper> FDBHelper;

  TColumnValueConverter FConverter;
};
