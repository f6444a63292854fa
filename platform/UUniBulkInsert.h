// The bulk-insert pipeline of the data-access layer: an array-bound
// statement run batch after batch, each batch all or nothing, with the
// server kept busy while the caller fills the rows that follow.
//
// The caller fills array positions of the statement's parameters and hands
// them over in parts with Send; a sender thread of the pipeline's own runs
// them while the caller fills the positions after them. EndBatch ends the
// batch: it waits for its parts and commits it, or undoes it when any part
// failed. The commit can be left to a committer thread (TBulkCommit::Later):
// where the engine commits and opens the next transaction in one statement
// (MySQL's COMMIT AND CHAIN), the caller fills the next batch while the
// server commits, and the next batch's parts run in the transaction that
// commit opened. Every batch ends in a TBulkBatchResult; the result of a
// commit left to the thread is taken with WaitCommit, before the next
// EndBatch (until it is taken, batches commit at once).
//
// Second session (SetSecondSession): a commit makes the server wait for
// its log to reach the disk, and the batch behind it waits as well. With a
// second session of the same server the pipeline has two lanes: a batch
// opened while a commit runs on one lane runs at once on the other, in a
// transaction of its own, and the lanes take turns. The second session is
// opened (with the first one's settings) when a commit is first left to the
// thread, and closed by Close; where it cannot be opened the pipeline keeps
// to one lane. Batches still commit one after the other, in the order they
// ended.
//
// States (State()), and what moves between them:
//   Idle        no batch open, no commit running, nothing of the
//               pipeline's open on the connection.
//   Chained     as Idle, except that the last commit of a lane opened the
//               transaction the next batch on it runs in; it holds nothing
//               (Close commits it).
//   Filling     a batch is open: its parts go to the sender thread as they
//               are sent (the first Send opens it in Idle or Chained, or
//               on the other lane in Committing).
//   Committing  no batch open; the last batch's commit runs on the
//               committer thread. Success gives Chained, failure Idle.
//   FillingBehindCommit
//               a batch opened in Committing on the lane of the commit (one
//               lane only): its parts wait for the commit of the batch
//               before. Success gives Filling; a failed commit opened no
//               transaction, so the batch is not run and becomes Failed
//               with the commit's error.
//   Failed      a batch is open and failed (a part, the opening of its
//               transaction, or the commit before it): nothing more of it
//               is run, and EndBatch undoes it and reports it.
// A batch open on one lane while a commit runs on the other is Filling or
// Failed. EndBatch leaves Filling or Failed for Idle or Committing (after
// waiting for what runs); Cancel leaves any state with an open batch for
// Idle, and Close any state at all.
//
// Transactions: a batch started while the connection has no transaction
// runs in a transaction of its own (or in the one a chained commit opened);
// inside the caller's transaction it runs under a savepoint, and EndBatch
// releases it (a commit is never left to the thread then, and the second
// session is never used).
//
// While a batch is open or a commit runs, the statement and the connection
// belong to the pipeline's threads: the caller only fills positions not yet
// sent, and runs nothing else on the connection until EndBatch, WaitCommit,
// Cancel or Close has returned with no commit running. Positions sent keep
// their values until the batch has ended.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "UUniConnection.h"
#include "UUniQuery.h"

enum class TBulkInsertState { Idle, Chained, Filling, Committing, FillingBehindCommit, Failed };

// How EndBatch commits a batch that succeeded.
enum class TBulkCommit {
  Now,    // before EndBatch returns; no transaction is opened for a next batch
  Later,  // on the sender thread, opening the next batch's transaction, where
          // the engine chains commits and the batch has a transaction of its
          // own; otherwise as Now
};

enum class TBulkBatchOutcome {
  None,          // no batch (WaitCommit without a commit left to the thread)
  Committed,     // every row of the batch is committed
  Committing,    // the commit was left to the thread: WaitCommit tells
  Failed,        // a row (or the opening of the batch) failed: none is written
  CommitFailed,  // every row went in, the commit failed: none is written
};

// What became of one batch.
struct TBulkBatchResult {
  TBulkBatchOutcome Outcome = TBulkBatchOutcome::None;
  int64_t FirstRow = 0;       // the caller's number of the batch's first row
  int64_t Rows = 0;           // positions sent for the batch
  int64_t RowsCommitted = 0;  // all of them, or none
  int64_t RowsUndone = 0;     // all of them when the batch or its commit failed
  std::string ErrorText;      // the provider's message of the failure

  bool Failed() const { return Outcome == TBulkBatchOutcome::Failed || Outcome == TBulkBatchOutcome::CommitFailed; }
};

class TUniBulkInsert final : public TUniConnectionClient {
public:
  // query: the statement, lent; see SetQuery.
  explicit TUniBulkInsert(TUniQuery* query = nullptr);
  // Undoes an open batch, waits for a commit left to the thread (its result
  // is dropped) and ends a chained transaction.
  ~TUniBulkInsert();
  TUniBulkInsert(const TUniBulkInsert&) = delete;
  TUniBulkInsert& operator=(const TUniBulkInsert&) = delete;

  // The array-bound statement the batches run, on its connection, lent for
  // the pipeline's life. Its text and parameters are set by the caller and
  // stay as they are while the pipeline works; the pipeline prepares it.
  // Ends the work with the query before (as Close).
  void SetQuery(TUniQuery* query);
  TUniQuery* Query() const { return FQuery; }
  TUniConnection* Connection() const;

  TBulkInsertState State() const;

  // Lets batches run on a second session while a commit runs (see above);
  // off by default. Takes effect with the next commit left to the thread.
  void SetSecondSession(bool value);
  bool SecondSession() const { return FSecondSession; }
  // The second session is open (for tests).
  bool SecondSessionOpen() const { return FTwin.Connected(); }

  // Hands positions first..first+count-1 to the sender thread and returns at
  // once; the first part opens the batch, at any position (a caller may
  // fill the next batch in other positions while a batch ends), and the
  // batch's parts follow each other from there. Parts sent while one runs go together in the next
  // execution. Failures are told by EndBatch, never here.
  void Send(int first, int count);
  // Ends the open batch (all of its positions sent): waits for its parts,
  // then commits it (see TBulkCommit) or, when it failed, undoes it. The
  // result of a commit left to the thread before must have been taken
  // (WaitCommit). Without an open batch: an empty result.
  TBulkBatchResult EndBatch(int64_t firstRow, TBulkCommit commit);
  // Waits for a commit left to the thread and returns its batch's result,
  // once; an empty result without one. A failed commit fails the batch
  // sent behind it, if any.
  TBulkBatchResult WaitCommit();
  // Waits for the open batch's parts and undoes them; nothing without one.
  void Cancel() noexcept;
  // Ends the work: Cancel, WaitCommit, and the transaction a chained commit
  // opened is committed (it holds nothing, so a failure loses nothing).
  // Returns the result WaitCommit gave.
  TBulkBatchResult Close() noexcept;

private:
  enum class TBatch { None, Filling, BehindCommit, Failed };

  void ConnectionClosing() override;
  void ConnectionDestroyed() override;
  void SenderLoop();
  void CommitterLoop();
  // Waits, holding lock, until the threads have run every part sent and no
  // commit runs.
  void WaitIdle(std::unique_lock<std::mutex>& lock);
  void Undo(TUniConnection& conn, bool own) noexcept;
  void StopThreads() noexcept;
  TUniConnection* LaneConnection(int lane) const;
  // The lane holds a transaction a commit opened, for the next batch.
  bool Chained(int lane) const;
  // Opens the second session and prepares the statement on it, once; false
  // when it cannot be had. The first session must be idle.
  bool OpenSecondSession();
  void CloseSecondSession() noexcept;

  TUniQuery* FQuery = nullptr;
  TUniConnection* FClientOf = nullptr;  // the connection this is a client of
  bool FSecondSession = false;
  bool FTwinRefused = false;  // the second session could not be opened
  TUniConnection FTwin;       // the second session: lane 1 (lane 0 is the query's)
  std::unique_ptr<TUniDriverStatement> FTwinStatement;

  // The caller's side of the open batch.
  bool FOwn = false;  // the batch has a transaction of its own (else a savepoint)

  // Shared with the threads, under FMutex.
  mutable std::mutex FMutex;
  std::condition_variable FToSender;
  std::condition_variable FToCommitter;
  std::condition_variable FToCaller;
  std::thread FSender;
  std::thread FCommitter;
  TBatch FBatch = TBatch::None;
  int FLane = 0;              // the lane of the open batch
  bool FChained[2] = {false, false};  // the lane holds a transaction a chained commit opened
  int FStart = 0;             // the open batch's first position
  int FSent = 0;              // positions of the open batch handed over (up to)
  int FTaken = 0;             // positions the thread has taken of them
  bool FBegin = false;        // the batch's transaction or savepoint is still to open
  bool FBegun = false;        // it was opened (or chained): undoing has something to undo
  bool FBusy = false;         // the sender thread runs positions
  bool FCommitQueued = false; // a commit is left to the thread and not done
  int FCommitLane = 0;        // the lane it runs on
  bool FCommitUntaken = false;
  bool FStop = false;
  std::string FBatchError;
  TBulkBatchResult FCommit;   // the batch of the commit left to the thread
};
