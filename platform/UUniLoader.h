// Bulk loading of rows into one table: rows are collected in memory in the
// engine's load format and sent by Load(). MySQL uses LOAD DATA LOCAL INFILE
// fed from that buffer (no file is read; a server asking for any other file
// is refused); SQLite inserts them through one prepared statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TUniConnection;

class TUniLoader {
public:
  explicit TUniLoader(TUniConnection* connection = nullptr) : FConnection(connection) {}

  void SetConnection(TUniConnection* connection) { FConnection = connection; }
  // The table as it stands in SQL (quoted and qualified as needed).
  const std::string& TableName() const { return FTableName; }
  void SetTableName(std::string_view name) { FTableName = name; }
  // The destination columns (plain names; the loader quotes them). Drops
  // collected rows.
  void SetColumns(const std::vector<std::string>& names);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }

  // Values of the row being filled; a column never set is null.
  void PutColumnData(int column, std::string_view value);
  void PutNull(int column);
  // Ends the row being filled and starts the next one.
  void EndRow();
  int64_t PendingRows() const { return FPending; }

  // Sends the collected rows, empties the buffer and returns the rows loaded.
  int64_t Load();

private:
  void CheckColumn(int column) const;

  TUniConnection* FConnection;
  std::string FTableName;
  std::vector<std::string> FColumns;
  std::vector<std::string> FValues;
  std::vector<bool> FSet;
  std::string FData;
  int64_t FPending = 0;
};
