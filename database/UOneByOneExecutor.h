// Writes rows one statement at a time: the statement of the load type
// (INSERT, UPDATE or upsert), prepared once when the table has no
// large-object column, with a commit every GetCommitCount rows (MySQL: 50)
// and at the end. A failing row raises the statement text and the server's
// message; the rows before it stay written.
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
  // Whether the last Write ended with a commit, and whether that commit
  // failed (the rows since the commit before were then undone).
  bool Committed() const { return FCommitted; }
  bool CommitFailed() const { return FCommitFailed; }

private:
  bool UseTransaction() const { return !FDialect || FDialect->UseTransaction(); }

  std::string FDebugRowText;
  std::string FProviderName;
  std::unique_ptr<TDBHelper> FDialect;
  std::vector<TUniParam*> FParams;
  std::vector<TFieldType> FParamTypes;
  bool FPrepared = false;
  bool FCommitted = false;
  bool FCommitFailed = false;
  bool FNeedsKeyMatch = false;  // an UPDATE: a row must match its key
};
