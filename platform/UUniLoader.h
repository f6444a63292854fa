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
#include <deque>
#include <functional>
#include <memory>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "UUniProvider.h"

class TUniConnection;

class TUniLoader {
public:
  explicit TUniLoader(TUniConnection* connection = nullptr) : FConnection(connection) {}
  // Waits for the portions that run; those not committed are undone.
  ~TUniLoader();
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

  // A portion: the collected rows loaded in a transaction of their own on
  // a thread of the loader's, while the caller collects the next rows.
  //
  // Portions may run on several lanes at once (SetLaneCount): lane 0 is
  // the loader's connection, the others connections of their own opened
  // like it, with its session's SQL mode, time zone and key checks. Lanes
  // are used only with MySQL, for a table without an auto-increment column
  // (its numbers follow the order of the rows), when the connection has no
  // transaction of its own open and the other connections see the table;
  // otherwise the loader's connection runs every portion.
  //
  // Whatever the lanes, the outcome is that of portions loaded one after
  // the other in the order started: WaitPortion settles the oldest one,
  // committing it only when the server stored every row sent and raised no
  // warning; otherwise (or when the load or the commit failed) it is rolled
  // back and nothing of it stays. A failure of a portion that ran beside
  // another one (a lock conflict, say) is not taken as its own: it is loaded
  // again, alone. When WaitPortion tells of a
  // portion that was not committed, the younger portions already loaded are
  // undone and held, and run again with the next call of StartPortion or
  // WaitPortion: the caller may first write the failed portion's rows
  // another way on the loader's connection. While portions run, the
  // connection belongs to the loader: the caller runs nothing else on it
  // until WaitPortion has returned with no portion left running.
  struct TPortionResult {
    bool Started = false;    // there was a portion to wait for
    int64_t Sent = 0;        // rows sent
    TUniLoadResult Load;     // what the server said of them
    bool Committed = false;  // they are in the table, all of them
    std::string Why;         // else why not: the error, or the rows and warnings
  };
  // The lanes wanted (at least 1, the default); read when the first
  // portion starts.
  void SetLaneCount(int lanes) { FLaneCount = lanes < 1 ? 1 : lanes; }
  // The lanes in use once portions have started, else those wanted.
  int LaneCount() const { return FLanes.empty() ? FLaneCount : static_cast<int>(FLanes.size()); }
  // Raises when every lane has a portion: take the oldest one's outcome
  // first (PortionsRunning() < LaneCount()).
  void StartPortion();
  TPortionResult WaitPortion();
  bool PortionRunning() const { return !FRunning.empty(); }
  int64_t PortionsRunning() const { return static_cast<int64_t>(FRunning.size()); }

private:
  struct TPortion {
    std::string Data;
    int64_t Sent = 0;
    int Lane = -1;         // -1: held, to run again
    bool Crowded = false;  // another portion ran beside it
    std::future<TPortionResult> Load;
  };
  void CheckColumn(int column) const;
  TUniLoadRequest Request() const;
  void OpenLanes();
  int FreeLane() const;
  void Launch(TPortion& portion);
  void ResumeHeld();
  // Undoes the portion (it has loaded or is loading) and holds it.
  void HoldOne(TPortion& portion);
  // Undoes the portions from index first on and holds them.
  void HoldFrom(size_t first);
  static TPortionResult RunPortion(TUniConnection& c, TUniLoadRequest request, int64_t sent);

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
  int FLaneCount = 1;
  std::vector<TUniConnection*> FLanes;  // empty until the first portion
  std::vector<std::unique_ptr<TUniConnection>> FOwnLanes;
  std::deque<TPortion> FRunning;  // oldest first
  bool FAlone = false;            // the oldest portion runs again alone
  std::vector<std::string> FSpareData;
};
