#include "UUniBulkInsert.h"

#include <utility>

#include "USysUtils.h"
#include "UUniProvider.h"

namespace {

const char* const kBatchSavepoint = "tabulon_bulk";

std::string MessageOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(std::move(e));
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

TUniBulkInsert::TUniBulkInsert(TUniQuery* query) { SetQuery(query); }

TUniBulkInsert::~TUniBulkInsert() {
  Close();
  StopThreads();
  if (FClientOf) FClientOf->RemoveClient(this);
}

void TUniBulkInsert::StopThreads() noexcept {
  if (!FSender.joinable() && !FCommitter.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FToSender.notify_all();
  FToCommitter.notify_all();
  if (FSender.joinable()) FSender.join();
  if (FCommitter.joinable()) FCommitter.join();
  FStop = false;
}

void TUniBulkInsert::SetQuery(TUniQuery* query) {
  Close();
  if (FClientOf) FClientOf->RemoveClient(this);
  FClientOf = nullptr;
  FQuery = query;
  // Registered after the statement: the connection tells its clients last
  // first, so the threads have stopped before the statement lets go of its
  // provider statement.
  FClientOf = query ? query->Connection() : nullptr;
  if (FClientOf) FClientOf->AddClient(this);
}

void TUniBulkInsert::SetSecondSession(bool value) {
  FSecondSession = value;
  FTwinRefused = false;
}

TUniConnection* TUniBulkInsert::Connection() const { return FQuery ? FQuery->Connection() : nullptr; }

TUniConnection* TUniBulkInsert::LaneConnection(int lane) const {
  return lane == 0 ? Connection() : const_cast<TUniConnection*>(&FTwin);
}

bool TUniBulkInsert::Chained(int lane) const {
  // A transaction a commit opened holds the next batch only while nobody
  // ended it on the connection (a replay of rows does).
  TUniConnection* conn = LaneConnection(lane);
  return FChained[lane] && conn && conn->Connected() && conn->InTransaction();
}

TBulkInsertState TUniBulkInsert::State() const {
  std::lock_guard<std::mutex> lock(FMutex);
  switch (FBatch) {
    case TBatch::Failed: return TBulkInsertState::Failed;
    case TBatch::BehindCommit: return TBulkInsertState::FillingBehindCommit;
    case TBatch::Filling: return TBulkInsertState::Filling;
    case TBatch::None: break;
  }
  if (FCommitQueued) return TBulkInsertState::Committing;
  return FChained[0] || FChained[1] ? TBulkInsertState::Chained : TBulkInsertState::Idle;
}

void TUniBulkInsert::WaitIdle(std::unique_lock<std::mutex>& lock) {
  FToCaller.wait(lock, [this] {
    return !FBusy && !FCommitQueued && (FBatch == TBatch::Failed || FTaken >= FSent);
  });
}

void TUniBulkInsert::Undo(TUniConnection& conn, bool own) noexcept {
  try {
    if (own)
      conn.Rollback();
    else
      conn.ExecSQL(std::string("ROLLBACK TO SAVEPOINT ") + kBatchSavepoint);
  } catch (const std::exception&) {
    // the batch's own failure is the one to report
  }
}

bool TUniBulkInsert::OpenSecondSession() {
  if (FTwinStatement) return true;
  if (FTwinRefused || !FQuery) return false;
  try {
    Connection()->OpenTwin(FTwin);
    FTwinStatement = FQuery->PrepareOn(FTwin);
    return true;
  } catch (const std::exception&) {
    // one lane it is
    CloseSecondSession();
    FTwinRefused = true;
    return false;
  }
}

void TUniBulkInsert::CloseSecondSession() noexcept {
  FTwinStatement.reset();
  FTwin.Disconnect();
  FChained[1] = false;
}

void TUniBulkInsert::Send(int first, int count) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (FBatch == TBatch::None) {
    FStart = FSent = FTaken = first;
    FBatchError.clear();
    if (FCommitQueued && (FCommitLane == 1 || FTwinStatement)) {
      // The other lane is free: the batch runs there at once.
      FLane = 1 - FCommitLane;
      const bool chained = Chained(FLane);
      FChained[FLane] = false;
      FOwn = chained || !LaneConnection(FLane)->InTransaction();
      FBegin = !chained;
      FBegun = chained;
      FBatch = TBatch::Filling;
    } else if (FCommitQueued) {
      // Runs in the transaction the commit opens, once it has.
      FLane = FCommitLane;
      FBatch = TBatch::BehindCommit;
      FOwn = true;
      FBegin = false;
      FBegun = true;
    } else {
      // No commit runs and the threads are idle: the connections are ours.
      // A lane whose commit opened a transaction takes the batch.
      FLane = Chained(1) && !Chained(0) && FQuery && !Connection()->InTransaction() ? 1 : 0;
      const bool chained = Chained(FLane);
      FChained[FLane] = false;
      lock.unlock();
      std::string error;
      bool own = true;
      try {
        if (!FQuery) throw Exception("Array binding: no statement");
        FQuery->Prepare();
        if (FQuery->Params().Count() == 0) throw Exception("Array binding: the statement has no parameters");
        own = chained || !LaneConnection(FLane)->InTransaction();
      } catch (const std::exception& e) {
        error = e.what();
      }
      lock.lock();
      FOwn = own;
      FBegin = !chained;
      FBegun = chained;
      FBatch = error.empty() ? TBatch::Filling : TBatch::Failed;
      FBatchError = error;
    }
  }
  if (first != FSent || count < 1 || !FQuery || first + count > FQuery->Params().ArraySize()) {
    if (FBatch != TBatch::Failed) {
      FBatch = TBatch::Failed;
      FBatchError = "Array binding: positions " + IntToStr(first) + ".." + IntToStr(first + count - 1) +
                     " sent after " + IntToStr(FSent) + ", " + IntToStr(FQuery ? FQuery->Params().ArraySize() : 0) + " bound";
    }
    return;
  }
  FSent = first + count;
  if (FBatch == TBatch::Failed) return;  // nothing more of it runs
  if (!FSender.joinable()) FSender = std::thread([this] { SenderLoop(); });
  // While the thread runs parts, this one is taken with the next of them.
  // (No yield after the wake-up: on a busy machine it hands this processor
  // to whatever else waits for it, and the rows that follow wait with it.)
  const bool wake = FBatch == TBatch::Filling && !FBusy;
  lock.unlock();
  if (wake) FToSender.notify_one();
}

void TUniBulkInsert::SenderLoop() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    FToSender.wait(lock, [this] { return FStop || (FBatch == TBatch::Filling && FTaken < FSent); });
    if (FStop) return;
    const int lane = FLane;
    TUniConnection* conn = LaneConnection(lane);
    const int first = FTaken, count = FSent - FTaken;
    FTaken = FSent;
    const bool begin = std::exchange(FBegin, false);
    const bool own = FOwn;
    FBusy = true;
    lock.unlock();
    std::string error;
    bool begun = false;
    try {
      if (begin) {
        if (own)
          conn->StartTransaction();
        else
          conn->ExecSQL(std::string("SAVEPOINT ") + kBatchSavepoint);
        begun = true;
      }
      if (lane == 0)
        FQuery->ExecuteRange(first, count);
      else
        FQuery->ExecuteRange(*FTwinStatement, first, count);
    } catch (...) {
      error = MessageOf(std::current_exception());
    }
    lock.lock();
    FBusy = false;
    if (begun) FBegun = true;
    if (!error.empty() && FBatch != TBatch::Failed) {
      FBatch = TBatch::Failed;
      FBatchError = error;
    }
    FToCaller.notify_all();
  }
}

void TUniBulkInsert::CommitterLoop() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    FToCommitter.wait(lock, [this] { return FStop || FCommitQueued; });
    if (FStop) return;
    const int lane = FCommitLane;
    TUniConnection* conn = LaneConnection(lane);
    lock.unlock();
    std::string error;
    try {
      conn->CommitAndChain();
    } catch (...) {
      error = MessageOf(std::current_exception());
      // Whatever the server still holds of the failed commit's
      // transaction goes, so that no later statement commits its rows.
      try {
        conn->Rollback();
      } catch (...) {
      }
    }
    lock.lock();
    FCommitQueued = false;
    // A batch waiting for this commit runs in the transaction it opened;
    // one that failed while it waited stays failed.
    const bool behind = FBatch == TBatch::BehindCommit && FLane == lane;
    if (error.empty()) {
      FCommit.Outcome = TBulkBatchOutcome::Committed;
      FCommit.RowsCommitted = FCommit.Rows;
      if (behind)
        FBatch = TBatch::Filling;
      else
        FChained[lane] = true;
    } else {
      FCommit.Outcome = TBulkBatchOutcome::CommitFailed;
      FCommit.RowsUndone = FCommit.Rows;
      FCommit.ErrorText = error;
      FChained[lane] = false;
      if (behind) {
        // The transaction the batch behind was to run in was never opened.
        FBatch = TBatch::Failed;
        FBatchError = error;
        FBegun = false;
      }
    }
    FToCaller.notify_all();
    if (behind) FToSender.notify_all();
  }
}

TBulkBatchResult TUniBulkInsert::EndBatch(int64_t firstRow, TBulkCommit commit) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (FBatch == TBatch::None) return {};
  WaitIdle(lock);
  TBulkBatchResult r;
  r.FirstRow = firstRow;
  r.Rows = FSent - FStart;
  const bool failed = FBatch == TBatch::Failed;
  const bool begun = FBegun;
  const int lane = FLane;
  const std::string error = std::exchange(FBatchError, std::string());
  FBatch = TBatch::None;
  FSent = FTaken = 0;
  FBegun = false;
  TUniConnection* conn = LaneConnection(lane);
  if (failed) {
    lock.unlock();
    if (begun && conn && conn->Connected()) Undo(*conn, FOwn);
    r.Outcome = TBulkBatchOutcome::Failed;
    r.RowsUndone = r.Rows;
    r.ErrorText = error;
    return r;
  }
  // A commit result not yet taken is kept: this batch then commits now.
  if (commit == TBulkCommit::Later && FOwn && !FCommitUntaken && conn->CanChainCommits()) {
    lock.unlock();
    // Nothing runs: the first session is free to open the second one.
    if (FSecondSession && lane == 0) OpenSecondSession();
    lock.lock();
    FCommit = r;
    FCommit.Outcome = TBulkBatchOutcome::Committing;
    FCommitQueued = true;
    FCommitLane = lane;
    FCommitUntaken = true;
    if (!FCommitter.joinable()) FCommitter = std::thread([this] { CommitterLoop(); });
    lock.unlock();
    FToCommitter.notify_one();
    r.Outcome = TBulkBatchOutcome::Committing;
    return r;
  }
  lock.unlock();
  try {
    if (FOwn)
      conn->Commit();
    else
      conn->ExecSQL(std::string("RELEASE SAVEPOINT ") + kBatchSavepoint);
    r.Outcome = TBulkBatchOutcome::Committed;
    r.RowsCommitted = r.Rows;
  } catch (const std::exception& e) {
    Undo(*conn, FOwn);
    r.Outcome = FOwn ? TBulkBatchOutcome::CommitFailed : TBulkBatchOutcome::Failed;
    r.RowsUndone = r.Rows;
    r.ErrorText = e.what();
  }
  return r;
}

TBulkBatchResult TUniBulkInsert::WaitCommit() {
  std::unique_lock<std::mutex> lock(FMutex);
  if (!FCommitUntaken) return {};
  FToCaller.wait(lock, [this] { return !FCommitQueued; });
  FCommitUntaken = false;
  return std::exchange(FCommit, TBulkBatchResult());
}

void TUniBulkInsert::Cancel() noexcept {
  std::unique_lock<std::mutex> lock(FMutex);
  if (FBatch == TBatch::None) return;
  WaitIdle(lock);
  const bool begun = FBegun;
  const int lane = FLane;
  FBatch = TBatch::None;
  FSent = FTaken = 0;
  FBegun = false;
  FBatchError.clear();
  lock.unlock();
  TUniConnection* conn = LaneConnection(lane);
  if (begun && conn && conn->Connected()) Undo(*conn, FOwn);
}

TBulkBatchResult TUniBulkInsert::Close() noexcept {
  Cancel();
  TBulkBatchResult r = WaitCommit();
  std::unique_lock<std::mutex> lock(FMutex);
  bool chained[2] = {FChained[0], FChained[1]};
  FChained[0] = FChained[1] = false;
  lock.unlock();
  for (int lane = 0; lane < 2; ++lane) {
    TUniConnection* conn = LaneConnection(lane);
    if (!chained[lane] || !conn || !conn->Connected() || !conn->InTransaction()) continue;
    try {
      conn->Commit();
    } catch (const std::exception&) {
      // Nothing was written in it; whatever the server still holds of it
      // goes, so that later statements are not left uncommitted in it.
      try {
        conn->Rollback();
      } catch (const std::exception&) {
      }
    }
  }
  CloseSecondSession();
  return r;
}

void TUniBulkInsert::ConnectionClosing() {
  // The connection undoes what is open on it; the threads are let finish
  // first.
  std::unique_lock<std::mutex> lock(FMutex);
  FToCaller.wait(lock, [this] {
    return !FBusy && !FCommitQueued && (FBatch == TBatch::None || FBatch == TBatch::Failed || FTaken >= FSent);
  });
  if (FBatch != TBatch::None) {
    if (FBatch != TBatch::Failed) FBatchError = "The connection was closed";
    FBatch = TBatch::Failed;
    if (FLane == 0) FBegun = false;
  }
  FChained[0] = false;
}

void TUniBulkInsert::ConnectionDestroyed() {
  ConnectionClosing();
  FClientOf = nullptr;
}
