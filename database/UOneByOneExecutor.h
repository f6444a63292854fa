// Writes rows one statement at a time: the statement of the load type
// (INSERT, UPDATE or upsert), prepared once when the table has no
// large-object column, with a commit every GetCommitCount rows (MySQL: 50)
// and at the end. An UPDATE whose key matches no row of the table changes
// nothing and is no failure: TakeUnmatchedRowCount counts such rows. A
// failing row raises the statement text and the server's message; the rows
// before it stay written, unless the failure took the open transaction with
// it (a failed commit, a deadlock, a lost connection): then it raises
// ERowsRejected naming the rows before it that were undone since the last
// commit (the failing row itself is the caller's to reject). A failed last
// commit in AfterWork raises ERowsRejected for its rows.
#pragma once

#include <memory>
#include <vector>

#include "UDBHelper.h"
#include "UDBWriteExecutor.h"

class TOneByOneExecutor : public TDBWriteExecutor {
public:
  TOneByOneExecutor();
  ~TOneByOneExecutor() override;

  TDBWriteExecutor& SetConnection(TUniQuery* query) override;
  // Runs with the creator's GetSql (the statement of the load type).
  void BeforeWork() override;
  // The same with a statement of the caller's (the batch executor replays
  // its INSERT without preparing the creator again).
  void BeforeWorkWithSql(const std::string& sql);
  void AfterWork() override;
  void Write(int64_t row) override;
  void SetValue(int64_t row, int column, std::string_view value) override;
  void NewRow() override;

private:
  bool UseTransaction() const { return !FDialect || FDialect->UseTransaction(); }
  // The rows since the last commit become the rows reported undone, and
  // the transaction is rolled back; the next row opens a new one.
  void LoseTransaction();

  std::string FDebugRowText;
  std::string FProviderName;
  std::unique_ptr<TDBHelper> FDialect;
  std::vector<TUniParam*> FParams;
  std::vector<TFieldType> FParamTypes;
  bool FPrepared = false;
  bool FCountUnmatched = false;  // an UPDATE: rows matching no row are counted
  // The values of the row being set, and the rows written since the last
  // commit, in the rejected-rows file's form (reused buffers), with their
  // numbers; then the rows a lost transaction undid.
  std::string FRowText;
  std::string FPendingText;
  std::vector<int64_t> FPendingRows;
  std::string FUndoneText;
  std::vector<int64_t> FUndoneRows;
};
