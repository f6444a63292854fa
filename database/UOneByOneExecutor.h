// Writes rows one statement at a time: the statement of the load type
// (INSERT, UPDATE or upsert), prepared once when the table has no
// large-object column, with a commit every GetCommitCount rows (MySQL: 50)
// and at the end. An UPDATE whose key matches no row of the table changes
// nothing and is no failure: TakeUnmatchedRowCount counts such rows. A
// failing row raises the statement text and the server's message; the
// rows before it stay written, unless the failure took the open transaction
// with it (a failed commit, a deadlock, a lost connection): then
// GetErrorRowCount and GetBadRowsText name the rows before it that were
// undone since the last commit (the failing row itself is the caller's to
// reject). A failed last commit in AfterWork names its rows the same way.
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
  // Whether the last Write ended with a commit, and whether that commit
  // failed (the rows since the commit before were then undone).
  bool Committed() const { return FCommitted; }
  bool CommitFailed() const { return FCommitFailed; }
  // Whether the last Write's failure undid the open transaction.
  bool TransactionLost() const { return FTransactionLost; }

private:
  bool UseTransaction() const { return !FDialect || FDialect->UseTransaction(); }
  // The rows since the last commit become the rows reported undone; the
  // transaction is rolled back (and, with restart, begun again).
  void LoseTransaction(bool restart);

  std::string FDebugRowText;
  std::string FProviderName;
  std::unique_ptr<TDBHelper> FDialect;
  std::vector<TUniParam*> FParams;
  std::vector<TFieldType> FParamTypes;
  bool FPrepared = false;
  bool FCommitted = false;
  bool FCommitFailed = false;
  bool FCountUnmatched = false;  // an UPDATE: rows matching no row are counted
  bool FTransactionLost = false;
  // The values of the row being set, and the rows written since the last
  // commit, in the rejected-rows file's form (reused buffers).
  std::string FRowText;
  std::string FPendingText;
  int64_t FPendingRows = 0;
};
