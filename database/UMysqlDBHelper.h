// The MySQL dialect.
#pragma once

#include "UDBHelper.h"

class TMysqlDBHelper : public TDBHelper {
public:
  // Back quotes around the name, embedded back quotes doubled; a name that
  // already is one whole back-quoted identifier stays as it is.
  std::string QuoteName(std::string_view name) const override;
  // Backslashes doubled, every "'" written "\'", CR, LF, NUL and Ctrl-Z
  // written "\r", "\n", "\0", "\Z" (the default sql_mode reads them back
  // as they were). For SQL files; statements for a live server use
  // EscapeStringFor.
  std::string EscapeString(std::string_view text) const override;
  // As EscapeString, except that a "'" is written "''": a script literal
  // can then never end early, also on a server whose sql_mode reads
  // backslashes as plain characters (NO_BACKSLASH_ESCAPES).
  void AppendEscapedString(std::string& out, std::string_view text) const override;
  // X'...' with two hexadecimal digits per byte: the bytes reach the
  // server whatever the script's encoding.
  void AppendBytesLiteral(std::string& out, std::string_view bytes) const override;
  int GetCommitCount() const override { return 50; }
  // INSERT ... VALUES ... ON DUPLICATE KEY UPDATE every field but the key.
  std::string GetUpsertSql(std::string_view schema, std::string_view table, std::string_view keyField,
                           const TStringList& fieldNames, const TStringList& paramExprs) const override;
  bool UseStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType) const override { return "str_to_date"; }
  std::string GetServerTimeSql() const override { return "select now()"; }
  std::string AddRowLimit(std::string_view sql, int rowCount) const override;
  std::string GetClobTypeNames() const override { return "TEXT"; }
  // Fewer than two "select" in the lower-cased text.
  bool CanCountRecords(TUniConnection* connection, std::string_view sql) const override;
  // The most varchar characters a new table's row may declare: 4 bytes per
  // utf8mb4 character within the 65,535 bytes of a row, with room to spare
  // for the other columns and the length bytes.
  static constexpr int MaxVarcharCharsPerRow = 16000;
  // When the varchar lengths add up to more than MaxVarcharCharsPerRow,
  // every varchar longer than 250 becomes "text"; when they still do, the
  // longest of the rest (the later of equal ones first) become "text" until
  // they no longer do.
  void AdjustCreateTableTypes(TStringList& columnTypes) const override;
};
