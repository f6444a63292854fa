// Writes rows with the server's bulk path: rows are collected in memory in
// the load format and loaded 2000 at a time (MySQL: LOAD DATA LOCAL INFILE
// fed from memory), each portion in a transaction of its own. Values are
// read by the creator's converter as every executor reads them; a column
// whose parameter expression converts its value (a date read by its
// column's format) goes through the same expression in the load's SET
// clause, so the user's formats hold here as they do in an INSERT.
//
// A portion (kPortionRows rows, or fewer when their bytes reach the
// portion's share of the bytes all portions may hold) is loaded by the
// writer's session pool (TSessionPool) while the next one is filled, side by
// side on several sessions where the table allows it, committed in the
// order of the rows: the outcome is that of portions loaded one after the
// other. The oldest portion's outcome is taken when no session is free and
// the next one is full, and by Flush, which leaves no portion running. A
// portion whose commit got no answer is decided by the server
// (TCommitDecider): committed, not committed (its rows written again one by
// one), or perhaps committed (ReportPerhapsCommitted), never loaded again.
// The rows written again one by one are written by an inner row-by-row
// executor that reports as part of this one (WireInner).
//
// A LOCAL load does not fail for a row it cannot store as it is: it skips
// duplicate keys and cuts or replaces bad values, with a warning. So every
// portion is checked: when the server stored fewer rows than were sent or
// raised any warning, or the load failed, the portion is undone and its rows
// written again one statement each, in strict mode, so that exactly the rows
// that fail alone are rejected (with their own text) and no row is stored
// altered. The rows a call rejects are reported together as ERowsRejected,
// with "Write error at index: " and their numbers: a portion's with the
// write that takes its outcome, or with the flush.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "UDBWriteExecutor.h"
#include "UOneByOneExecutor.h"
#include "URecordList.h"
#include "USessionPool.h"
#include "UUniLoader.h"
#include "UUniQuery.h"

class TLoaderExecutor : public TDBWriteExecutor {
public:
  static constexpr int kPortionRows = 2000;

  TLoaderExecutor();
  ~TLoaderExecutor() override;

  TDBWriteExecutor& SetConnection(TUniQuery* query) override;
  void BeforeWork() override;
  // Loads what Flush did not.
  void AfterWork() override;
  void NewRow() override;
  void SetValue(int64_t row, int column, std::string_view value) override;
  void Write(int64_t row) override;
  void Flush() override;

  int64_t BufferedRows() const { return FRecords.RecordCount(); }
  // Portions loaded, and those of them undone and written again row by row.
  int64_t PortionCount() const { return FPortions; }
  int64_t ReplayedPortionCount() const { return FReplayedPortions; }
  TUniLoader& Loader() { return FLoader; }
  // Sessions the portions run on (after BeforeWork).
  int SessionCount() const { return FPool.SessionCount(); }

private:
  struct TPortionRows;
  // Takes the outcome of the oldest portion that runs, if any: its rows
  // are written again row by row when it was undone.
  void TakePortion();
  // The collected rows become the running portion.
  void StartPortion();
  void Replay(const TPortionRows& rows);
  // Rows of a portion found in the table by a key, compared exactly; -1
  // where that cannot be (see TCommitDecider).
  int64_t CountFound(const TPortionRows& rows);
  void OpenPool();
  void LogNotes();
  int64_t PortionByteLimit() const;

  TUniLoader FLoader;
  TSessionPool FPool;
  TUniLoadRequest FRequest;  // the load's table and columns
  TRecordList FRecords;           // the collected rows as received
  std::vector<int64_t> FNumbers;  // and their numbers
  std::vector<char> FGiven;       // and the values they give
  std::vector<char> FRowGiven;    // the open row's
  struct TPortionRows {
    TRecordList Records;
    std::vector<int64_t> Numbers;
    std::vector<char> Given;  // per row and column: the row gives the value
    std::string Data;  // the rows in the load format
  };
  std::deque<TPortionRows> FRunning;  // the same of the portions that run, oldest first
  std::vector<TPortionRows> FSpare;   // reused
  std::vector<std::string> FValues;  // the open row's values as received
  bool FRowOpen = false;
  TUniQuery FReplayQuery;
  TOneByOneExecutor FReplay;
  const std::vector<int64_t>* FReplayNumbers = nullptr;  // of the portion it writes
  int64_t FPortions = 0;
  int64_t FReplayedPortions = 0;
  char FNumber[32] = {};
};
