// A statement of the data-access layer: parameters written ":name" in the
// text, preparing, single and array-bound execution, and a forward-only
// result whose values are texts.
//
// Text without parameters runs as it stands. Text with parameters runs as a
// prepared statement: each ":name" outside quoted text, back-quoted names and
// comments becomes a "?" bound to the parameter of that name (a name used
// twice is one parameter bound at both places).
//
// Array binding: Params().SetArraySize(n) gives every parameter n positions;
// Execute(count) runs the statement for the first count of them. On a
// MariaDB server the rows go in one bulk command, elsewhere row by row. The
// call is all or nothing: when any row fails, the rows of this call are
// undone (inside an open transaction by a savepoint, otherwise by a
// transaction of its own) and the provider's message is raised.
//
// The same run can go in parts, sent while the positions after them are
// still being filled: ExecutePart(first, count) hands positions
// first..first+count-1 to a thread of the query's own and returns at once;
// FinishParts() waits for the parts and ends the run all or nothing, as
// Execute(count) does. Between the first part and FinishParts the positions
// sent keep their values and nothing else uses the connection.
//
// Runs that follow each other can chain their transactions: with
// SetChainRuns(true) the commit that ends a run in a transaction of its own
// opens the next one in the same statement (where the engine can), and the
// next run starts in it without a round trip of its own. That transaction
// holds nothing until the next run; EndChain() commits it, and the query
// ends it itself before it runs anything else.
//
// A chained run may also leave its commit to the parts' thread
// (FinishPartsCommitLater): the caller fills the positions of the next run
// while the server commits, and learns how the commit went from
// WaitCommit().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <string_view>
#include <utility>
#include <vector>

#include "UStringList.h"
#include "UUniConnection.h"
#include "UUniField.h"
#include "UUniParams.h"

class TUniDriverStatement;
class TUniDriverCursor;

struct TUniQueryOptions {
  // Find the record count of a forward-only result with an extra count query.
  bool QueryRecCount = false;
  // Hand out fixed-length character values without trailing blanks.
  bool TrimFixedChar = true;
};

class TUniQuery final : public TUniConnectionClient {
public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery();
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  TUniConnection* Connection() const { return FConnection; }
  void SetConnection(TUniConnection* connection);

  const std::string& SQL() const { return FSQL; }
  // Closes the query, drops a prepared statement and rebuilds the parameters.
  void SetSQL(std::string_view sql);

  TUniParams& Params() { return FParams; }
  TUniParam& ParamByName(std::string_view name) { return FParams.ParamByName(name); }

  void Prepare();
  void UnPrepare();
  bool Prepared() const { return FPrepared; }

  // Runs the statement once (array position 0).
  void Execute();
  // Runs it for array positions 0..count-1 (see the class comment).
  void Execute(int count);
  int64_t RowsAffected() const { return FRowsAffected; }

  // Sends array positions first..first+count-1 of the current run to be
  // run in the background; a run's parts follow each other from position 0.
  // The first execution of a run opens its transaction (or savepoint);
  // parts sent while one executes go together in the next. Parts sent
  // after one failed are not run. Errors are raised by FinishParts, never
  // here.
  void ExecutePart(int first, int count);
  // Waits for the parts sent, then commits the run (releases its savepoint);
  // when a part or the commit failed, undoes the whole run and raises that
  // error. Does nothing without a run.
  void FinishParts();
  // As FinishParts, except that a run that succeeded is committed by the
  // parts' thread while the caller goes on, when the run has a transaction
  // of its own, chains runs and the engine chains commits (otherwise it
  // commits here). The positions may be filled again at once; the next
  // run's parts follow the commit in the transaction it opens. When that
  // commit fails, nothing of the next run is run and its FinishParts raises
  // the commit's error.
  void FinishPartsCommitLater();
  // Whether a commit left to the thread has not been waited for.
  bool CommitPending() const { return FCommitPending; }
  // Waits for that commit and raises its error; nothing without one.
  void WaitCommit();
  // Waits for the parts sent and undoes their run, raising nothing (also
  // done when the query closes, changes its text or goes away). Ends a
  // chained transaction.
  void CancelParts() noexcept;

  bool ChainRuns() const { return FChainRuns; }
  void SetChainRuns(bool v) { FChainRuns = v; }
  // Whether the connection's open transaction was opened by the commit of
  // this query's last run and waits for the next one.
  bool ChainOpen() const { return FChainOpen; }
  // Commits that transaction. It holds nothing of this query's, so a
  // failure loses nothing and raises nothing. A commit left to the thread
  // is waited for; its error stays for WaitCommit.
  void EndChain() noexcept;

  // Runs the statement; when it returns rows the query becomes active on the
  // first of them. A statement without rows leaves it inactive.
  void Open();
  void Close();
  bool Active() const { return FCursor != nullptr; }
  bool Eof() const { return !FCursor || FEof; }
  void Next();
  // 1-based number of the current row, 0 when there is none.
  int64_t RecNo() const { return FRecNo; }
  // Rows of the result: known when the result is held by the client, from a
  // count query for a forward-only result with QueryRecCount (raising that
  // query's error), else -1.
  int64_t RecordCount() const;

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  const TUniField& Fields(int index) const;
  TUniField& Fields(int index) { return const_cast<TUniField&>(std::as_const(*this).Fields(index)); }
  const TUniField* FindField(std::string_view name) const;
  // Raises "Field 'name' not found".
  const TUniField& FieldByName(std::string_view name) const;

  // Forward-only results stream from the server: no row is held by the
  // client, and the connection runs nothing else until the result is read
  // to its end or closed. Other results are read whole when opened.
  bool UniDirectional() const { return FUniDirectional; }
  void SetUniDirectional(bool v) { FUniDirectional = v; }
  int FetchRows() const { return FFetchRows; }
  void SetFetchRows(int v) { FFetchRows = v; }
  TUniQueryOptions& Options() { return FOptions; }
  const TUniQueryOptions& Options() const { return FOptions; }
  TStringList& SpecificOptions() { return FSpecificOptions; }

  // Row access for TUniField.
  bool ValueIsNull(int column) const;
  std::string_view ValueText(int column) const;

private:
  void ConnectionClosing() override;
  void ConnectionDestroyed() override;
  TUniConnection& CheckConnection() const;
  void EnsurePrepared();
  void ExecuteArray(int count);
  void RunCountQuery();
  // Array runs, whole or in parts: their transaction or savepoint.
  void BeginRun(TUniConnection& conn, bool own);
  void EndRun(TUniConnection& conn, bool own);
  void UndoRun(TUniConnection& conn, bool own) noexcept;
  // Hands positions to the parts' thread; wake tells whether it was idle.
  void SendPart(int first, int count, bool& wake);
  // The parts' thread, and the wait until it has run all that was sent.
  void PartLoop();
  void WaitPart();
  void WaitCommitTask();
  void FinishRun(bool commitLater);

  TUniConnection* FConnection = nullptr;
  std::string FSQL;
  std::string FMarkedSQL;                 // FSQL with "?" for the parameters
  std::vector<std::string> FPositionNames;
  std::vector<TUniParam*> FPositions;
  TUniParams FParams;
  bool FPrepared = false;
  std::unique_ptr<TUniDriverStatement> FStatement;
  std::unique_ptr<TUniDriverCursor> FCursor;
  std::vector<std::unique_ptr<TUniField>> FFields;
  bool FEof = true;
  int64_t FRecNo = 0;
  int64_t FRowsAffected = 0;
  int64_t FRecordCount = -1;
  std::string FCountError;
  bool FUniDirectional = false;
  int FFetchRows = 25;
  TUniQueryOptions FOptions;
  TStringList FSpecificOptions;

  // Parts: the run's state belongs to the caller's thread; the part handed
  // over and its outcome are guarded by FPartMutex.
  bool FRunOpen = false;
  bool FRunOwn = false;     // the run has a transaction of its own
  bool FRunBegun = false;   // its transaction or savepoint was opened
  bool FRunChained = false; // it runs in the transaction its predecessor opened
  bool FChainRuns = false;
  bool FChainOpen = false;
  std::thread FPartThread;
  std::mutex FPartMutex;
  std::condition_variable FPartWake;
  // Positions sent and not yet taken are FPartTaken..FPartSent-1; the
  // thread takes all of them at once, so parts sent while it works go
  // together in its next execution.
  int FPartSent = 0;
  int FPartTaken = 0;
  bool FPartBusy = false;       // the thread is executing positions
  bool FPartStop = false;
  bool FPartBegin = false;      // the run is still to be opened
  std::exception_ptr FPartError;
  // A commit left to the thread: queued, being run, and its error.
  bool FPartCommit = false;
  bool FCommitBusy = false;
  std::exception_ptr FCommitError;
  bool FCommitPending = false;  // the caller has not waited for it
};
