#include "UUniBulkInsert.h"

#include <utility>

#include "USysUtils.h"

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

bool BatchOpen(TBulkInsertState s) {
  return s == TBulkInsertState::Filling || s == TBulkInsertState::FillingBehindCommit ||
         s == TBulkInsertState::Failed;
}

}  // namespace

TUniBulkInsert::TUniBulkInsert(TUniQuery* query) { SetQuery(query); }

TUniBulkInsert::~TUniBulkInsert() {
  Close();
  StopSender();
  if (FClientOf) FClientOf->RemoveClient(this);
}

void TUniBulkInsert::StopSender() noexcept {
  if (!FSender.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FToSender.notify_all();
  FSender.join();
  FStop = false;
}

void TUniBulkInsert::SetQuery(TUniQuery* query) {
  Close();
  if (FClientOf) FClientOf->RemoveClient(this);
  FClientOf = nullptr;
  FQuery = query;
  // Registered after the statement: the connection tells its clients last
  // first, so the thread has stopped before the statement lets go of its
  // provider statement.
  FClientOf = query ? query->Connection() : nullptr;
  if (FClientOf) FClientOf->AddClient(this);
}

TUniConnection* TUniBulkInsert::Connection() const { return FQuery ? FQuery->Connection() : nullptr; }

TBulkInsertState TUniBulkInsert::State() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FState;
}

void TUniBulkInsert::WaitIdle(std::unique_lock<std::mutex>& lock) {
  FToCaller.wait(lock, [this] {
    return !FBusy && !FCommitQueued && (FState == TBulkInsertState::Failed || FTaken >= FSent);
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

void TUniBulkInsert::Send(int first, int count) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (!BatchOpen(FState)) {
    FSent = FTaken = 0;
    FBatchError.clear();
    if (FState == TBulkInsertState::Committing) {
      // Runs in the transaction the commit opens, once it has.
      FState = TBulkInsertState::FillingBehindCommit;
      FOwn = true;
      FBegin = false;
      FBegun = true;
    } else {
      // No commit runs and the thread is idle: the connection is ours.
      const bool chained = FState == TBulkInsertState::Chained;
      lock.unlock();
      std::string error;
      bool own = true;
      try {
        if (!FQuery) throw Exception("Array binding: no statement");
        FQuery->Prepare();
        if (FQuery->Params().Count() == 0) throw Exception("Array binding: the statement has no parameters");
        own = chained || !Connection()->InTransaction();
      } catch (const std::exception& e) {
        error = e.what();
      }
      lock.lock();
      FOwn = own;
      FBegin = !chained;
      FBegun = chained;
      FState = error.empty() ? TBulkInsertState::Filling : TBulkInsertState::Failed;
      FBatchError = error;
    }
  }
  if (first != FSent || count < 1 || !FQuery || first + count > FQuery->Params().ArraySize()) {
    if (FState != TBulkInsertState::Failed) {
      FState = TBulkInsertState::Failed;
      FBatchError = "Array binding: positions " + IntToStr(first) + ".." + IntToStr(first + count - 1) +
                     " sent after " + IntToStr(FSent) + ", " + IntToStr(FQuery ? FQuery->Params().ArraySize() : 0) + " bound";
    }
    return;
  }
  FSent = first + count;
  if (FState == TBulkInsertState::Failed) return;  // nothing more of it runs
  if (!FSender.joinable()) FSender = std::thread([this] { SenderLoop(); });
  // While the thread runs parts, this one is taken with the next of them.
  const bool wake = FState == TBulkInsertState::Filling && !FBusy;
  const bool behindCommit = FState == TBulkInsertState::FillingBehindCommit;
  lock.unlock();
  if (wake) FToSender.notify_one();
  // Let the thread send the part now, or the commit before it end, rather
  // than when this thread next waits: on a busy machine either may be
  // waiting for this processor.
  if (wake || behindCommit) std::this_thread::yield();
}

void TUniBulkInsert::SenderLoop() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    FToSender.wait(lock, [this] {
      return FStop || FCommitQueued || (FState == TBulkInsertState::Filling && FTaken < FSent);
    });
    if (FStop) return;
    TUniConnection* conn = Connection();
    if (FCommitQueued) {
      FBusy = true;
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
      FBusy = false;
      FCommitQueued = false;
      if (error.empty()) {
        FCommit.Outcome = TBulkBatchOutcome::Committed;
        FCommit.RowsCommitted = FCommit.Rows;
        // A batch that failed while it waited stays failed.
        if (FState == TBulkInsertState::Committing)
          FState = TBulkInsertState::Chained;
        else if (FState != TBulkInsertState::Failed)
          FState = TBulkInsertState::Filling;
      } else {
        FCommit.Outcome = TBulkBatchOutcome::CommitFailed;
        FCommit.RowsUndone = FCommit.Rows;
        FCommit.ErrorText = error;
        if (FState == TBulkInsertState::Committing) {
          FState = TBulkInsertState::Idle;
        } else {
          // The transaction the batch behind was to run in was never opened.
          FState = TBulkInsertState::Failed;
          FBatchError = error;
          FBegun = false;
        }
      }
      FToCaller.notify_all();
      continue;
    }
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
      FQuery->ExecuteRange(first, count);
    } catch (...) {
      error = MessageOf(std::current_exception());
    }
    lock.lock();
    FBusy = false;
    if (begun) FBegun = true;
    if (!error.empty() && FState != TBulkInsertState::Failed) {
      FState = TBulkInsertState::Failed;
      FBatchError = error;
    }
    FToCaller.notify_all();
  }
}

TBulkBatchResult TUniBulkInsert::EndBatch(int64_t firstRow, TBulkCommit commit) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (!BatchOpen(FState)) return {};
  WaitIdle(lock);
  TBulkBatchResult r;
  r.FirstRow = firstRow;
  r.Rows = FSent;
  const bool failed = FState == TBulkInsertState::Failed;
  const bool begun = FBegun;
  const std::string error = std::exchange(FBatchError, std::string());
  FState = TBulkInsertState::Idle;
  FSent = FTaken = 0;
  FBegun = false;
  TUniConnection* conn = Connection();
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
    FCommit = r;
    FCommit.Outcome = TBulkBatchOutcome::Committing;
    FCommitQueued = true;
    FCommitUntaken = true;
    FState = TBulkInsertState::Committing;
    lock.unlock();
    FToSender.notify_one();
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
  if (!BatchOpen(FState)) return;
  WaitIdle(lock);
  const bool begun = FBegun;
  FState = TBulkInsertState::Idle;
  FSent = FTaken = 0;
  FBegun = false;
  FBatchError.clear();
  lock.unlock();
  TUniConnection* conn = Connection();
  if (begun && conn && conn->Connected()) Undo(*conn, FOwn);
}

TBulkBatchResult TUniBulkInsert::Close() noexcept {
  Cancel();
  TBulkBatchResult r = WaitCommit();
  std::unique_lock<std::mutex> lock(FMutex);
  if (FState != TBulkInsertState::Chained) return r;
  FState = TBulkInsertState::Idle;
  lock.unlock();
  TUniConnection* conn = Connection();
  if (!conn || !conn->Connected() || !conn->InTransaction()) return r;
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
  return r;
}

void TUniBulkInsert::ConnectionClosing() {
  // The connection undoes what is open; the thread is let finish first.
  std::unique_lock<std::mutex> lock(FMutex);
  FToCaller.wait(lock, [this] {
    return !FBusy && !FCommitQueued && (!BatchOpen(FState) || FState == TBulkInsertState::Failed || FTaken >= FSent);
  });
  if (BatchOpen(FState)) {
    if (FState != TBulkInsertState::Failed) FBatchError = "The connection was closed";
    FState = TBulkInsertState::Failed;
    FBegun = false;
  } else {
    FState = TBulkInsertState::Idle;
  }
}

void TUniBulkInsert::ConnectionDestroyed() {
  ConnectionClosing();
  FClientOf = nullptr;
}
