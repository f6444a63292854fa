// The SQL dialect of a database kind: identifier quoting, qualified table
// names, string-literal escaping, transaction use of row-by-row writing,
// upsert statements, parameter and string-to-date expressions, row limits,
// large-object type names, whether a query may be counted, and the last
// rewrite of column types before CREATE TABLE. TDBHelper is the contract and
// the neutral behaviour; each kind has a subclass in a unit of its own.
// Helpers hold no state.
#pragma once

#include <string>
#include <string_view>

#include "UFieldTypes.h"
#include "UStringList.h"

class TUniConnection;

class TDBHelper {
public:
  virtual ~TDBHelper() = default;

  // The identifier made safe for SQL (neutral: unchanged).
  virtual std::string QuoteName(std::string_view name) const;
  // The name of a table in any statement: quoted table, with the quoted
  // schema and "." before it when the trimmed schema is not empty.
  virtual std::string GetFullTableName(std::string_view schema, std::string_view table) const;
  // The body of a single-quoted literal (neutral: "'" doubled).
  virtual std::string EscapeString(std::string_view text) const;
  // EscapeString of the text, appended to out.
  virtual void AppendEscapedString(std::string& out, std::string_view text) const { out += EscapeString(text); }
  // The literal of the bytes of a binary column, appended to out (neutral:
  // the bytes as a quoted, escaped text).
  virtual void AppendBytesLiteral(std::string& out, std::string_view bytes) const;
  virtual bool UseTransaction() const { return true; }
  virtual int GetCommitCount() const { return 1000; }
  // One statement that inserts a row or updates the row with the same key.
  // The neutral class has none and raises "Abstract Error".
  virtual std::string GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                                   const TStringList& fieldNames, const TStringList& paramExprs) const;
  virtual std::string GetParamExpr(std::string_view paramName, std::string_view columnDBType) const;
  virtual std::string GetLobParamExpr(std::string_view paramName, std::string_view columnDBType) const;
  virtual std::string GetCurrentDateExpr() const { return {}; }
  virtual bool UseStringToDateFunction() const = 0;
  // Raises "Class: <name> Should implement GetStringToDateFunction" when the
  // dialect uses a function but does not name it; empty when it uses none.
  virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
  virtual std::string GetServerTimeSql() const { return {}; }
  virtual std::string AddRowLimit(std::string_view sql, int rowCount) const { return std::string(sql); }
  virtual std::string GetDateSelectExpr(std::string_view columnName, std::string_view format) const;
  virtual std::string GetNumberSelectExpr(std::string_view columnName, std::string_view format) const;
  virtual std::string GetBlobTypeNames() const { return "BLOB"; }
  virtual std::string GetClobTypeNames() const { return "CLOB"; }
  virtual std::string GetNClobTypeNames() const { return GetClobTypeNames(); }
  virtual bool GetDialectFlag1() const { return false; }
  virtual bool CanCountRecords(TUniConnection* connection, std::string_view sql) const { return true; }
  virtual bool GetDialectFlag2() const { return false; }
  virtual bool GetDialectFlag3() const { return false; }
  virtual bool GetDialectFlag4() const { return false; }
  // Rewrites the types of a column=type list in place (neutral: nothing).
  virtual void AdjustCreateTableTypes(TStringList& columnTypes) const {}

  // QuoteName of every entry, joined by ",".
  std::string JoinQuotedNames(const TStringList& names) const;
  // The body of a string literal for a statement sent over this connection:
  // escaped by the open connection itself, which knows the server's SQL
  // mode; EscapeString when the connection is not open (SQL files).
  std::string EscapeStringFor(const TUniConnection* connection, std::string_view text) const;

protected:
  // The column, value and assignment lists shared by the upsert statements.
  struct TUpsertLists {
    std::string Columns, Values, Assignments;
  };
  TUpsertLists BuildUpsertLists(std::string_view keyField, const TStringList& fieldNames,
                                const TStringList& paramExprs) const;
  // QuoteName(key) "=" the key's expression; raises the list's index error
  // when the key is not one of the fields (exact comparison).
  std::string KeyCondition(std::string_view keyField, const TStringList& fieldNames,
                           const TStringList& paramExprs) const;

  // Whether the text is one whole identifier in the quotes open ... close,
  // every close quote inside it doubled.
  static bool IsQuotedWith(std::string_view name, char open, char close);
  // The name in the quotes open ... close, every close quote inside doubled.
  static std::string QuoteWith(std::string_view name, char open, char close);
};
