// Turns a table definition (TTableInfo) into the SQL that creates the table:
// one CREATE TABLE statement and one CREATE INDEX statement per index, and
// runs it through an SQL executor. It also owns its kind's naming rules for
// new tables, columns and indexes (cleaning a raw name, checking a typed
// name, making column names unique) and tells the create-table dialog what
// the kind offers: data types, large-object types, the default column type
// and which column and table features exist.
//
// TTableCreator holds the rules every kind shares; a kind's subclass fills
// in the rest. Make a creator with NewTableCreator<T>() (or the factory's
// CreateTableCreator): construction calls virtual operations, so it runs in
// two phases.
//
// Look-ups in the lists ignore letter case. Lengths of names count UTF-8
// characters. The definition's flags are read with StrToBoolDef(..., false);
// a flag written here is "-1".
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "UDBHelper.h"
#include "UFieldInfo.h"
#include "UStringList.h"
#include "UTableInfo.h"

class TSqlExecutor;

class TTableCreator {
public:
  virtual ~TTableCreator();
  TTableCreator(const TTableCreator&) = delete;
  TTableCreator& operator=(const TTableCreator&) = delete;

  // Keeps the executor (not owned) and returns the creator.
  virtual TTableCreator& SetSqlExecutor(TSqlExecutor* executor);
  TSqlExecutor* SqlExecutor() const { return FSqlExecutor; }
  // Keeps the definition (not owned; it must outlive Build and GetSql).
  TTableCreator& SetTableInfo(TTableInfo* info);
  TTableInfo* TableInfo() const { return FTableInfo; }

  // Makes the table statement and the index statements from the definition.
  // Primary-key columns and the column of a one-column unique index get
  // their not-null flag set in the definition. Column names are made unique
  // without regard to letter case (a repeat gets "_2", "_3", ...), and each
  // column keeps the type and settings of its own entry. Defaults are
  // escaped string literals; index and key constraint names are quoted, and
  // a repeated index name gets a numbered tail.
  void Build();
  // The table statement ended by ";", then (CR LF separated) each index
  // statement ended by ";".
  std::string GetSql() const;
  // Runs a script through the executor; an error of the database leaves as
  // the executor's exception. Raises when no executor is set.
  bool ExecuteSql(std::string_view sql);

  // A raw name (a file's header, a source column) made a legal identifier.
  std::string NormalizeTableName(std::string_view name) const;
  std::string NormalizeFieldName(std::string_view name) const;
  // The columns a new table gets for these raw names, in order: each name
  // cleaned (NormalizeFieldName); a name given already, letter case
  // ignored, numbered on (MakeNumberedName) until it is free. The
  // create-table dialog proposes these names, and the set-target page pairs
  // each source column with its name here.
  TStringList MakeFieldNames(const TStringList& rawNames) const;
  // An error message for a name the user typed, or the empty text.
  std::string CheckTableName(std::string_view name) const;
  std::string CheckFieldName(std::string_view name) const;
  std::string CheckIndexName(std::string_view name) const;

  const std::string& GetTableSql() const { return FTableSql; }
  const TStringList& GetIndexSqls() const { return FIndexSqls; }
  // The unique column names of the last build, in column order.
  const TStringList& GetColumnNames() const { return FColumnNames; }
  const TStringList& GetDataTypes() const { return FDataTypes; }
  const TStringList& GetDefaultTypeChoices() const { return FDefaultTypeChoices; }
  const TStringList& GetLobTypes() const { return FLobTypes; }
  const std::string& GetDefaultColumnType() const { return FDefaultColumnType; }
  const TDBHelper& DBHelper() const { return *FDBHelper; }

  virtual void BeforeExecuteSql(std::string_view sql) {}
  virtual void AfterExecuteSql() {}
  virtual std::string GetFullTableName() const;
  virtual std::string GetColumnTypeText(const std::string& typeText) const { return typeText; }
  virtual std::string GetAutoIncrementText() const = 0;
  virtual std::string AddAutoIncrement(const std::string& columnText) const {
    return columnText + GetAutoIncrementText();
  }
  // Written after the closing parenthesis of CREATE TABLE.
  virtual std::string GetTableSuffix() const { return {}; }
  // Index names need not carry the table's name.
  virtual bool IsIndexNameLocal() const { return true; }
  virtual int GetMaxTableNameLength() const { return 255; }
  // Also the limit of index names and of the primary-key constraint name.
  virtual int GetMaxFieldNameLength() const { return 255; }
  virtual std::string NormalizeNameCase(std::string_view name) const { return std::string(name); }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefault() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

  // Some piece of the comma-joined column text is a primary-key column.
  bool IsPrimaryKeyIndex(std::string_view columnText) const;
  // The index name as written: the table name appended when names are not
  // local, no blanks, cut to the limit, "." made "_".
  std::string MakeIndexName(std::string_view indexName) const;

protected:
  TTableCreator();
  // The second construction phase: types, name lists, dialect, choices.
  void Initialize();

  virtual std::unique_ptr<TDBHelper> CreateDBHelper() const = 0;
  // The DEFAULT clause of the current column.
  virtual std::string GetDefaultClause() const = 0;
  // Fills the data types and sets the default column type.
  virtual void FillDataTypes() = 0;
  virtual void FillLobTypes() = 0;

  // The body of a string literal for the current executor's server.
  std::string EscapeLiteral(std::string_view text) const;

  const TFieldInfo& CurrentField() const { return FCurrentField; }
  TStringList& DataTypes() { return FDataTypes; }
  TStringList& LobTypes() { return FLobTypes; }
  void SetDefaultColumnType(std::string_view type) { FDefaultColumnType = type; }

  template <class T>
  friend std::unique_ptr<T> NewTableCreator();

private:
  std::string Normalize(std::string_view name, int maxLength, bool dottedPath) const;
  std::string CheckName(std::string_view name, const std::string& what, int maxLength) const;
  void PrepareNotNull();
  void BuildTableSql();
  void BuildIndexSqls();
  void MakeUniqueColumnNames();
  void LoadCurrentField(int column);

  std::string FTableSql;
  TStringList FIndexSqls;
  TStringList FQuoteChars;
  TStringList FForbiddenChars;
  TStringList FSeparators;
  TStringList FFullWidthParentheses;
  TTableInfo* FTableInfo = nullptr;
  TFieldInfo FCurrentField;
  TSqlExecutor* FSqlExecutor = nullptr;
  std::unique_ptr<TDBHelper> FDBHelper;
  TStringList FColumnNames;
  std::string FDefaultColumnType;
  TStringList FDataTypes;
  TStringList FDefaultTypeChoices;
  TStringList FLobTypes;
  std::minstd_rand FRandom;
};

template <class T>
std::unique_ptr<T> NewTableCreator() {
  std::unique_ptr<T> creator(new T());
  creator->Initialize();
  return creator;
}

// Text helpers of the naming rules, counting UTF-8 characters.
int64_t Utf8CharCount(std::string_view text);
std::string Utf8Left(std::string_view text, int64_t count);
