// The writer of a database table on the data-access layer. It empties the
// table once per work for the load type "Replace" (truncate, or delete when
// truncate is refused) when the first row the server takes is ready to be
// written, or at EndEmptySource; a failure to empty it raises
// EWriterFailure. Until then each row is first tried in a transaction that
// is rolled back: a row the server refuses (a check, a trigger, a foreign
// key) is rejected with the server's message and the table keeps its rows,
// so a Replace that stores no row leaves the table as it was. A row refused
// only for a duplicate key may collide with a row about to be removed: it
// counts as taken. The rows removed are told in the log (TakeNotice). It chooses a write executor by a write-method name and
// forwards every row call to it. Rows are numbered from 0 and the number
// restarts after every flush. Rows rejected after they were taken (a failed
// batch, rows a lost transaction or a failed last commit undid) travel up
// with the failure as ERowsRejected, from Write, FlushBatch or AfterWork.
// Rows whose commit got no answer and whose outcome could not be found out
// are told to the run (TDataWriter::SetOnPerhapsCommitted); where no one
// takes them, they are logged and AfterWork fails naming them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UCommitDecider.h"
#include "UDBWriteExecutor.h"
#include "UDBWriter.h"
#include "USqlCreator.h"
#include "UUniQuery.h"
#include "UWriteMethod.h"
#include "UWriteSettings.h"

class TUniDBWriter : public TDBWriter {
public:
  TUniDBWriter();
  ~TUniDBWriter() override;

  // The destination connection (called once by the factory).
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return FQuery->Connection(); }

  void BeforeWork() override;
  void AfterWork() override;
  void NewRow() override;
  void SetValue(int i, std::string_view value) override;
  void Write() override;
  // True unless the write method is OneByOne or SimpleUpsert (also before
  // the first work chose one).
  bool IsBatchWriter() override;
  void FlushBatch() override;
  void EndEmptySource() override;
  // "Replace" has not emptied the table yet.
  bool EmptyPending() const { return FEmptyPending; }
  // "To Table: " + the qualified table name.
  std::string GetDescription() override;
  // How many rows of an update matched no row of the table since the last
  // call, as a line for the log; empty when every row found its row.
  std::string TakeNotice() override;

  TSqlCreator& SqlCreator() { return *FSqlCreator; }
  // The method of the current or last work; none before the first.
  std::optional<TWriteMethod> WriteMethod() const { return FWriteMethod; }
  TDBWriteExecutor* Executor() const { return FExecutor.get(); }
  int64_t RowIndex() const { return FRowIndex; }

  // Sets the write method for the works that follow, in place of the one
  // ChooseWriteMethod would choose; none lets ChooseWriteMethod choose again.
  void SetWriteMethod(std::optional<TWriteMethod> writeMethod) { FForcedWriteMethod = writeMethod; }
  // The settings of the works that follow, handed in by whoever starts the
  // run (the table destination options); until then the defaults.
  void SetWriteSettings(const TWriteSettings& settings) { FWriteSettings = settings; }
  const TWriteSettings& WriteSettings() const { return FWriteSettings; }
  // The settings' server sessions that write batches side by side (1:
  // everything on the logon's connection).
  void SetWriteSessions(int sessions) { FWriteSettings.Sessions = sessions; }
  int WriteSessions() const { return FWriteSettings.Sessions; }
  // The settings' wait of the decision on a lost commit, in seconds.
  int DecideSeconds() const { return FWriteSettings.DecideSeconds; }
  // What decides the work's lost commits (begun by the writer of a kind
  // that has one, for each work).
  TCommitDecider& CommitDecider() { return FDecider; }

protected:
  void TableStructChanged() override;
  // Sets WriteMethod. [always OneByOne]
  virtual void ChooseWriteMethod() { FWriteMethod = TWriteMethod::OneByOne; }
  // At the start of BeforeWork; setting FCancelled ends BeforeWork. [nothing]
  virtual void BeforeWorkHook() {}
  // After the table was emptied, before the executor is made. [nothing]
  virtual void BeforeExecutorHook() {}
  // At the end of AfterWork. [nothing]
  virtual void AfterWorkHook() {}
  // Gives a new executor the writer's settings before its BeforeWork.
  virtual void ConfigureExecutor(TDBWriteExecutor& executor) {}

  TUniQuery& Query() { return *FQuery; }
  std::optional<TWriteMethod> FWriteMethod;
  bool FCancelled = false;

private:
  void EmptyTable();
  // Whether the server takes the open row (tried and rolled back); raises
  // the refusal as the row's rejection.
  void TryPendingRow(int64_t row);
  std::unique_ptr<TDBWriteExecutor> MakeExecutor() const;
  TDBWriteExecutor& CheckExecutor() const;

  std::unique_ptr<TSqlCreator> FSqlCreator;
  std::unique_ptr<TUniQuery> FQuery;
  std::unique_ptr<TDBWriteExecutor> FExecutor;
  int64_t FRowIndex = 0;
  bool FEmptyPending = false;
  // The open row's values while the table waits to be emptied (given: the
  // row gives the column a value).
  std::vector<std::string> FPendingValues;
  std::vector<char> FPendingGiven;
  std::string FNotice;  // lines for the log, taken by TakeNotice
  std::optional<TWriteMethod> FForcedWriteMethod;
  TWriteSettings FWriteSettings;
  TCommitDecider FDecider;
};
