// The bulk-insert pipeline of the data-access layer: an array-bound
// statement run batch after batch, each batch all or nothing, with the
// server kept busy while the caller fills the rows that follow.
//
// The caller fills array positions of the statement's parameters and hands
// them over in parts with Send; a thread of the pipeline's own runs them on
// the server while the caller fills the positions after them. EndBatch
// seals the batch and returns at once: the pipeline commits it when its
// parts have run and every batch before it is settled, or undoes it when a
// part failed. WaitBatch takes the outcome of the oldest sealed batch, one
// TBulkBatchResult per batch, in the order the batches were sealed.
//
// Lanes (SetLanes): a commit makes the server wait for its log to reach
// the disk, and one session runs one statement at a time. With more lanes
// the pipeline opens further sessions of the same server (with the first
// one's database and settings) and runs each batch on a lane of its own:
// the next batch starts while the one before still runs or commits. Where
// a session cannot be opened (or the statement cannot be prepared on it)
// the pipeline keeps to the lanes it has; lanes are used only where the
// engine chains commits (MySQL) and only for batches with a transaction of
// their own. Whatever the lanes, the outcome is that of batches run one
// after the other in the order sealed:
// - batches commit in that order, and none runs or commits while an older
//   batch failed and has not been taken by WaitBatch (an older batch whose
//   commit failed holds nothing back: its rows are gone, as if it had run
//   alone and its commit had failed);
// - when WaitBatch tells of a failed batch, the younger batches have been
//   undone and are held: the caller may first write the failed batch's rows
//   another way on the statement's connection; they run again with the next
//   call of Send, EndBatch or WaitBatch;
// - a batch that failed while another ran beside it (a lock conflict, a
//   deadlock, a duplicate of a row not yet committed) is not taken as
//   failed: the younger batches are undone and held, and it runs again
//   alone; the younger batches run again once it is settled;
// - a batch that waits (a lock a younger batch holds) while a younger batch
//   has run its parts: the younger batches idle then are undone and held,
//   and run again once it is settled.
// With SetOrdered(true) the parts of a batch start only when every older
// batch has run its parts (rows reach the table in the order of the
// batches, for an auto-increment column, say); only commits overlap then.
//
// Transactions: a batch runs in a transaction of its own (or in the one a
// chained commit of its lane opened); inside the caller's transaction (one
// open on the statement's connection when a batch starts) it runs under a
// savepoint, on that connection alone, and its commit releases the
// savepoint. A commit with TBulkCommit::Later opens the lane's next
// transaction in the same statement, where the engine can; Close commits
// such a transaction (it holds nothing).
//
// Closing the statement's connection fails every batch not yet committing
// ("The connection was closed"); nothing of them stays.
//
// While batches are open or pending the statement and the connection belong
// to the pipeline's threads: the caller only fills positions not yet sent
// and not in a pending batch, and runs nothing else on the connection, except
// between a WaitBatch that told of a failed batch and the next call.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UUniConnection.h"
#include "UUniQuery.h"

// How the pipeline commits a batch that succeeded.
enum class TBulkCommit {
  Now,    // a plain commit: no transaction is opened for a next batch
  Later,  // more batches follow on the lane: the commit opens the lane's
          // next transaction, where the engine chains commits
};

enum class TBulkBatchOutcome {
  None,          // no batch (WaitBatch with nothing sealed)
  Committed,     // every row of the batch is committed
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
  // As Close.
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

  // Lanes wanted (at least 1, the default); read when a batch opens with
  // nothing pending and no lane open beyond the statement's own connection
  // (until Close, once tried outside the caller's transaction).
  void SetLanes(int lanes) { FLanesWanted = lanes < 1 ? 1 : lanes; }
  int LanesWanted() const { return FLanesWanted; }
  // Lanes open: 1 (the statement's connection) until further ones opened.
  int LanesOpen() const;
  // Parts of a batch wait for the parts of the batches before it.
  void SetOrdered(bool value) { FOrdered = value; }
  bool Ordered() const { return FOrdered; }

  // Hands positions first..first+count-1 to the pipeline and returns at
  // once. Without an open batch it opens one, on a free lane, at any
  // position; the batch's parts follow each other from there. Raises when
  // no lane is free (take the oldest batch's outcome first: CanOpenBatch).
  // Failures of the batch are told by WaitBatch, never here.
  void Send(int first, int count);
  // A batch is open, or one can be opened now.
  bool CanOpenBatch() const;
  bool BatchOpen() const;
  // Seals the open batch (all of its positions sent); firstRow is the
  // caller's number of its first row. Nothing without an open batch.
  void EndBatch(int64_t firstRow, TBulkCommit commit);
  // Sealed batches whose outcome WaitBatch has not yet told.
  int BatchesPending() const;
  // Waits for the outcome of the oldest sealed batch and tells it, once;
  // an empty result without one.
  TBulkBatchResult WaitBatch();
  // Undoes the open batch (not sealed); nothing without one.
  void Cancel() noexcept;
  // Ends the work: Cancel, then the outcomes of the pending batches are
  // waited for (they commit or fail as ever; nobody writes a failed one's
  // rows another way), the transactions chained commits opened are
  // committed and the further lanes closed. Returns the pending batches'
  // rows: committed, undone (with the first failure's text), as one result
  // (Outcome Failed when any failed, None when none was pending).
  TBulkBatchResult Close() noexcept;

private:
  enum class TState { Running, Committing, Committed, Failed, CommitFailed };
  struct TBatch {
    int Start = 0;           // first position
    int Sent = 0;            // positions handed over (up to)
    int Taken = 0;           // positions the lane has taken of them
    int Lane = 0;
    bool Sealed = false;
    TBulkCommit Commit = TBulkCommit::Now;
    int64_t FirstRow = 0;
    bool Own = true;         // a transaction of its own (else a savepoint)
    bool Begun = false;      // its transaction or savepoint is open on the lane
    bool Executing = false;  // the lane runs a part of it
    bool Held = false;       // undone while an older batch ends; runs again
    bool Crowded = false;    // another batch ran beside it
    bool ServerFailure = false;  // the failure came from the server
    TState State = TState::Running;
    std::string Error;
  };
  struct TLane {
    TUniConnection* Conn = nullptr;
    std::unique_ptr<TUniConnection> Own;  // further lanes: the pipeline's session
    std::unique_ptr<TUniDriverStatement> Statement;  // further lanes: the statement prepared there
    TBatch* Batch = nullptr;  // the batch the lane runs, until it is committed or taken
    bool Chained = false;     // a commit opened the lane's transaction for the next batch
    bool Busy = false;        // its thread (or the caller, undoing) works on the connection
    std::thread Thread;
  };

  void ConnectionClosing() override;
  void ConnectionDestroyed() override;
  void LaneLoop(TLane& lane);
  bool HasWork(const TLane& lane) const;
  bool MayRun(const TBatch& batch) const;
  bool CommitTurn(const TBatch& batch) const;
  bool Final(const TBatch& batch) const;
  void OpenLanes();
  void CloseLanes() noexcept;
  void StopThreads() noexcept;
  // Waits, holding lock, until nobody works on the lane's connection.
  void WaitLaneIdle(std::unique_lock<std::mutex>& lock, TLane& lane);
  // Undoes what the batch has on its lane (the lane idle), holding lock.
  void UndoBatch(std::unique_lock<std::mutex>& lock, TBatch& batch);
  // Undoes the batch and holds it: it runs again from its first position.
  void Hold(std::unique_lock<std::mutex>& lock, TBatch& batch);
  // Holds every batch younger than the oldest one (with idleOnly, only
  // those idle now), undoing each as its lane comes idle.
  void HoldYounger(std::unique_lock<std::mutex>& lock, bool idleOnly);
  // Undoes what idle batches hold that a running part may wait for: the
  // rows of failed batches, and the younger batches (held).
  void ReleaseIdleLocks(std::unique_lock<std::mutex>& lock);
  // Waits for the lane to be idle, releasing idle batches' locks meanwhile.
  void WaitLaneIdleBreaking(std::unique_lock<std::mutex>& lock, TLane& lane);
  void ResumeHeld();
  void MarkCrowded(TBatch& batch);

  TUniQuery* FQuery = nullptr;
  TUniConnection* FClientOf = nullptr;  // the connection this is a client of
  int FLanesWanted = 1;
  bool FOrdered = false;
  bool FLanesTried = false;  // further lanes were opened, or could not be

  mutable std::mutex FMutex;
  std::condition_variable FToLanes;
  std::condition_variable FToCaller;
  std::vector<std::unique_ptr<TLane>> FLanes;  // lane 0: the statement's connection
  std::deque<TBatch> FBatches;  // oldest first; the youngest may be open (not sealed)
  bool FStop = false;
  bool FClosing = false;  // the statement's connection closes
  bool FInCallersTransaction = false;
  size_t FNextLane = 0;  // the lane the next batch tries first  // the pending batches run in the caller's transaction
};
