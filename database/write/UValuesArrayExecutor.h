// Writes rows as SQL literals into multi-row INSERT statements of up to 100
// rows each ("insert into t (a,b) values (1,'x'), (2,'y') ..."; Oracle: one
// "insert all" with an "into" clause per row). The statement's head and the
// text of one row come from the creator's parts of its INSERT, never from
// searching its text. A statement is also cut short before it would exceed
// the packet limit, and a row that alone would exceed it is rejected
// without being sent.
//
// Nothing is coerced (no "insert ignore"): a statement the server refuses
// changes nothing (it is all or nothing; each statement commits on its own),
// and its rows are then written again one statement each,
// so that exactly the rows that fail alone are rejected; the others stay
// written. The rows a call rejects are reported together: it raises
// ERowsRejected with "Write error at index: " and their numbers, their text
// for the rejected-rows file and one error line for each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UDBWriteExecutor.h"
#include "URecordList.h"
#include "USqlCreator.h"

class TValuesArrayExecutor : public TDBWriteExecutor {
public:
  TValuesArrayExecutor();
  ~TValuesArrayExecutor() override;

  void BeforeWork() override;
  // Writes what Flush did not.
  void AfterWork() override;
  void NewRow() override;
  void SetValue(int64_t row, int column, std::string_view value) override;
  void Write(int64_t row) override;
  void Flush() override;

  // The statement the collected rows make.
  std::string StatementText() const;
  // The statement of one collected row alone.
  std::string RowStatementText(int64_t k) const;
  int64_t BufferedRows() const { return FRecords.RecordCount(); }
  // Statements run so far (each replayed row counts as one).
  int64_t StatementCount() const { return FStatements; }

private:
  void AddRow(int64_t row);
  void RunBatchSql();
  void Replay();
  void Execute(const std::string& sql);
  size_t StatementSize(size_t rowsSize) const { return FHead.size() + rowsSize + FTail.size(); }

  std::string FProviderName;
  bool FOracle = false;
  std::string FHead;               // the statement before the rows
  std::string FTail;               // after them (Oracle's "select 1 from dual")
  TStatementTemplate FRowTemplate; // one row's text with its slots
  std::string FRow;                // the text of the row being written
  std::string FRows;               // the collected rows' texts, separated by ","
  std::vector<size_t> FRowStarts;  // where each collected row's text starts in FRows
  std::vector<int64_t> FNumbers;   // each collected row's number
  TRecordList FRecords;            // the collected rows' values as received
  bool FRowOpen = false;
  int64_t FStatements = 0;
  // The report of the current call.
};
