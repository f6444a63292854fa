// Bulk loading of rows into one table: rows are collected in memory in the
// engine's load format and sent by Load(). MySQL uses LOAD DATA LOCAL INFILE
// fed from that buffer (no file is read; a server asking for any other file
// is refused); SQLite inserts them through one prepared statement.
//
// MySQL reports what a LOCAL load skipped or changed (duplicate keys, values
// cut or replaced) only as warnings and fewer rows stored: LastResult tells
// both, for the caller to compare with the rows it sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "UUniProvider.h"

class TUniConnection;

class TUniLoader {
public:
  explicit TUniLoader(TUniConnection* connection = nullptr) : FConnection(connection) {}
  TUniLoader(const TUniLoader&) = delete;
  TUniLoader& operator=(const TUniLoader&) = delete;

  void SetConnection(TUniConnection* connection) { FConnection = connection; }
  // The table as it stands in SQL (quoted and qualified as needed).
  const std::string& TableName() const { return FTableName; }
  void SetTableName(std::string_view name) { FTableName = name; }
  // The destination columns (plain names; the loader quotes them). Drops
  // collected rows.
  void SetColumns(const std::vector<std::string>& names);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  // MySQL: the load's column list as SQL in place of the quoted column
  // names (a user variable such as "@c1" for a column whose value goes
  // through an expression) and the SET clause's assignments. One target per
  // column; empty targets restore the quoted names.
  void SetTargets(std::vector<std::string> targets, std::string set);

  // Values of the row being filled; a column never set is null.
  void PutColumnData(int column, std::string_view value);
  void PutNull(int column);
  // Ends the row being filled and starts the next one.
  void EndRow();
  int64_t PendingRows() const { return FPending; }

  // Sends the collected rows, empties the buffer and returns the rows the
  // server stored (rows it skipped are not counted). The buffer is emptied
  // also when the load fails.
  int64_t Load();
  // Loads rows that source hands over in the load format (see
  // TUniLoadRequest::Source) instead of the collected ones.
  int64_t LoadFrom(const std::function<size_t(char*, size_t)>& source);
  // Rows stored and warnings of the last load.
  const TUniLoadResult& LastResult() const { return FLastResult; }

  // The rows collected so far leave the loader (for a load elsewhere):
  // swapped into data, which the loader's buffer replaces.
  void TakeRows(std::string& data);
  int64_t PendingBytes() const { return static_cast<int64_t>(FData.size()); }
  // The request that loads rows on connection (its columns quoted by the
  // loader's connection): Data is to be set by the caller.
  TUniLoadRequest Request() const;

private:
  void CheckColumn(int column) const;

  TUniConnection* FConnection;
  std::string FTableName;
  std::vector<std::string> FColumns;
  std::vector<std::string> FTargets;
  std::string FSetClause;
  TUniLoadResult FLastResult;
  std::vector<std::string> FValues;
  std::vector<bool> FSet;
  std::string FData;
  int64_t FPending = 0;
};
