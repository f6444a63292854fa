// Writes rows one statement at a time: the statement of the load type
// (INSERT, UPDATE or upsert), prepared once when the table has no
// large-object column. An UPDATE whose key matches no row of the table
// changes nothing and is no failure: TakeUnmatchedRowCount counts such rows.
//
// Transactions, where the dialect uses them:
// - Its own, when the connection has none open at BeforeWork: a commit
//   every GetCommitCount rows (MySQL: 50, COMMIT AND CHAIN) and at the end;
//   two-phase transactions where the work's lost commits are decided so
//   (TCommitDecider::TwoPhase). The values of the rows since the last
//   commit are kept. After every statement the server is asked whether the
//   transaction is still open; a transaction the server ended (a deadlock,
//   a lock wait timeout rolled back, a lost connection, a refused commit
//   ...) undid those rows: they are written again in a new transaction,
//   the failing row with them when the failure was the transaction's and
//   not the row's own. Should that transaction end too, each row is
//   written in a transaction of its own, and a row whose own transaction
//   ends is rejected with the server's message. Rows written again that
//   fail are rejected with their own messages (ERowsRejected;
//   ReportedMessages). Once a row that waited for a lock has used up the
//   run's error limit, the rows not yet written again are rejected without
//   being tried ("Not written: the error limit was reached").
// - The caller's, when one is open at BeforeWork: it is never committed
//   nor rolled back; each row runs under a savepoint, so that a failing row
//   undoes only itself. Should the server end that transaction, the rows
//   written in it are rejected, and the rows after them are not written.
// A table whose engine cannot undo (MyISAM, Aria) is written without
// transactions: each row the server took stays, and counts written.
//
// A connection lost between rows, or with a row's statement, is replaced
// by a new session with the logon's settings (read at BeforeWork), and the
// rows go on there: those its transaction undid are written again, and a
// commit (or, without transactions, a statement) whose answer was lost is
// decided by the server (TCommitDecider), never guessed: committed, not
// committed (written again), or perhaps committed (neither written nor
// rejected). Not inside the caller's transaction, and not for a table that
// lives in the logon's session (a temporary table): that one went with the
// session, the rows committed to it are named lost and the work fails.
//
// Where the plan forbids running rows again (triggers that write where no
// rollback reaches), rows a transaction the server ended took along are
// rejected with its message, never written again, and a row that meets a
// conflict is not tried again.
//
// A failing row raises the statement text and the server's message; the
// rows before it stay written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UDBHelper.h"
#include "UDBWriteExecutor.h"
#include "URecordList.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

class TOneByOneExecutor : public TDBWriteExecutor {
public:
  TOneByOneExecutor();
  ~TOneByOneExecutor() override;

  TDBWriteExecutor& SetConnection(TUniQuery* query) override;
  // Runs with the creator's GetSql (the statement of the load type). A
  // transaction open on the connection now is the caller's.
  void BeforeWork() override;
  // The same with a statement of the caller's (the loader replays its
  // INSERT without preparing the creator again).
  void BeforeWorkWithSql(const std::string& sql);
  void AfterWork() override;
  void Write(int64_t row) override;
  void SetValue(int64_t row, int column, std::string_view value) override;
  void NewRow() override;

  // The messages of the rows the last ERowsRejected of this executor
  // named, in the same order.
  const std::vector<std::string>& ReportedMessages() const { return FReportedMessages; }
  // The connection the rows are written on now: the logon's, or a session
  // that took its place.
  TUniConnection& Conn() const;

private:
  enum class TMode {
    // Without transactions: the dialect writes so, or the table cannot
    // undo (MyISAM, Aria): a row the server took stays, whatever comes
    // after it.
    Autocommit,
    Own,         // transactions of the executor's, committed every FBatchSize rows
    Callers,     // the caller's transaction: a savepoint per row
  };
  // What became of the current row when the rows were written again.
  enum class TCurrent { None, Written, Rejected, PerhapsCommitted };

  // Binds a value of the open row (as SetValue does, without keeping it).
  void BindColumn(int column, std::string_view value);
  // Binds the values of the kept row k.
  void BindKept(int64_t k);
  // Runs the bound row's statement (after the packet check).
  void ExecuteBound(bool countUnmatched);
  // The open row's record, made when none is open.
  void OpenRecord();
  // The server's word on the open transaction; false when it cannot be
  // asked (the connection is gone).
  bool ServerInTransaction() const;
  // Forgets the kept rows (committed, rejected or perhaps committed).
  void ClearKept();

  // The statement on query: prepared, and its parameters taken.
  void UseQuery(TUniQuery& query);
  // The session that took the logon's place goes; the logon's is used again.
  void ReleaseTwin() noexcept;
  // The connection was lost (why): a new session with the logon's settings
  // takes its place; false (and nothing more is written) where none may or
  // could (see the header).
  bool Reopen(const std::string& why);
  // What a row not written because of a lost connection is told.
  std::string LostText() const;
  // The decider's questions, on the connection the rows are written on.
  TCommitDecider::TOnSession OnSession();

  // The executor's own transactions: whether one is open, opening one
  // (two-phase where the decider names them), committing it (chain: the
  // next opens with it where the engine can), and undoing what the server
  // still holds of it after the server ended it.
  bool OwnOpen() const;
  void BeginOwn();
  void CommitOwn(bool chain);
  void ForgetTransaction();
  // The commit of the kept rows (indices) got no answer (e): what became of
  // it, as the server says on a session that lives (which takes the lost
  // one's place first); transaction: its two-phase id, if any.
  TCommitFate DecideLost(const std::vector<int64_t>& kept, const std::exception& e, std::string& transaction);
  // Of the kept rows (indices), how many the table holds by the decider's
  // key (an insert's); -1 where that cannot be exact.
  int64_t CountKeptFound(const std::vector<int64_t>& kept);

  void WriteInOwnTransaction(int64_t row);
  void WriteInCallersTransaction(int64_t row);
  // Without transactions: the row alone; a statement whose answer was lost
  // is decided on the session that takes the lost one's place.
  void WriteAlone(int64_t row);
  // Commits the kept rows (chained: the next transaction opens with it);
  // on failure settles them as WriteAgain does. Returns what became of the
  // current row, the last kept one when withCurrent.
  TCurrent CommitKept(bool chain, bool withCurrent, std::string& currentMessage);
  // Writes the kept rows again after the server ended their transaction,
  // in one new transaction, then, should that end as well, each in a
  // transaction of its own; rows that fail are added to the report. When
  // withCurrent, the last kept row is the one being written: when it fails
  // alone, the outcome is Rejected and currentMessage tells why. Forgets
  // the kept rows. why: the failure that ended the transaction. Where the
  // plan forbids running rows again (RunAgain false: triggers), nothing is
  // written again: the kept rows (and the current one) are rejected with
  // why. lostCommits: commits of these rows lost and not committed so far.
  TCurrent WriteAgain(bool withCurrent, std::string& currentMessage, const std::string& why, int lostCommits = 0);
  // Rejects kept row k into the report.
  void RejectKept(int64_t k, const std::string& message);
  // Raises for the current row with message: ERowsRejected when rows of
  // the report or rows set aside earlier go with it; otherwise, workFailed,
  // EWriterFailure (the work has failed).
  [[noreturn]] void RaiseFor(const std::string& message, bool workFailed = false);
  // Sets the report's rows aside for the next failure or AfterWork (rows
  // rejected while the current row was written: the caller would reject it
  // with them).
  void DeferReport();
  // Reports the kept rows whose state is perhaps-committed.
  void ReportPerhaps(const std::vector<int64_t>& kept, const std::string& reason,
                     const std::string& transaction = {});

  std::string FDebugRowText;
  // The query the rows run through: the writer's (FQuery), or one on the
  // session that took the logon's place.
  TUniQuery* FActive = nullptr;
  std::unique_ptr<TUniConnection> FTwin;
  std::unique_ptr<TUniQuery> FTwinQuery;
  std::optional<TUniSessionSettings> FLogonSettings;
  std::string FSql;
  // The open two-phase transaction of the executor's, and whether its
  // prepare was answered.
  std::string FXid;
  bool FXidPrepared = false;
  bool FInserts = true;  // the statement inserts rows (a look-up can tell them stored)
  std::unique_ptr<TDBHelper> FDialect;
  std::vector<TUniParam*> FParams;
  std::vector<TFieldType> FParamTypes;
  bool FPrepared = false;
  bool FCountUnmatched = false;  // an UPDATE: rows matching no row are counted
  TMode FMode = TMode::Own;
  // The server ended the caller's transaction: nothing more is written.
  bool FCallersTransactionLost = false;
  // The connection was lost and none took its place: nothing more is
  // written.
  bool FConnectionLost = false;
  // The values of the rows written since the last commit (in the caller's
  // transaction: since BeforeWork), then the open row's, reused from
  // commit to commit; which columns each row gave (a column left out is
  // null, unlike an empty text); their numbers.
  TRecordList FKept;
  std::vector<char> FGiven;
  std::vector<int64_t> FKeptRows;
  int64_t FKeptBytes = 0;  // value bytes of the kept rows
  bool FRowOpen = false;
  int FColumns = 0;
  // The messages of the report being made, and of the rows set aside.
  std::vector<std::string> FReportMessages;
  std::vector<std::string> FReportedMessages;
  std::vector<int64_t> FDeferredRows;
  std::string FDeferredText;
  std::string FDeferredErrors;
  std::vector<std::string> FDeferredMessages;
};
