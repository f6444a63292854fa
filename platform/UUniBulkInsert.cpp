#include "UUniBulkInsert.h"

#include <chrono>
#include <utility>

#include "USysUtils.h"
#include "UUniProvider.h"

namespace {

const char* const kBatchSavepoint = "tabulon_bulk";

// How long the oldest batch may wait while a younger one sits idle before
// the younger ones are undone (a lock of theirs may be what it waits for).
constexpr std::chrono::milliseconds kLockPatience(200);

std::string MessageOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(std::move(e));
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown error";
  }
}

void Undo(TUniConnection& conn, bool own) noexcept {
  try {
    if (own)
      conn.Rollback();
    else
      conn.ExecSQL(std::string("ROLLBACK TO SAVEPOINT ") + kBatchSavepoint);
  } catch (const std::exception&) {
    // the batch's own failure is the one to report
  }
}

}  // namespace

TUniBulkInsert::TUniBulkInsert(TUniQuery* query) { SetQuery(query); }

TUniBulkInsert::~TUniBulkInsert() {
  Close();
  StopThreads();
  if (FClientOf) FClientOf->RemoveClient(this);
}

void TUniBulkInsert::SetQuery(TUniQuery* query) {
  Close();
  StopThreads();
  if (FClientOf) FClientOf->RemoveClient(this);
  FClientOf = nullptr;
  FQuery = query;
  FLanes.clear();
  // Registered after the statement: the connection tells its clients last
  // first, so the threads have stopped before the statement lets go of its
  // provider statement.
  FClientOf = query ? query->Connection() : nullptr;
  if (FClientOf) FClientOf->AddClient(this);
}

TUniConnection* TUniBulkInsert::Connection() const { return FQuery ? FQuery->Connection() : nullptr; }

int TUniBulkInsert::LanesOpen() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FLanes.empty() ? 1 : static_cast<int>(FLanes.size());
}

bool TUniBulkInsert::BatchOpen() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return !FBatches.empty() && !FBatches.back().Sealed;
}

bool TUniBulkInsert::CanOpenBatch() const {
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FBatches.empty() && !FBatches.back().Sealed) return true;
  if (FLanes.empty()) return true;
  const size_t lanes = FInCallersTransaction ? 1 : FLanes.size();
  for (size_t l = 0; l < lanes; ++l)
    if (!FLanes[l]->Batch) return true;
  return false;
}

int TUniBulkInsert::BatchesPending() const {
  std::lock_guard<std::mutex> lock(FMutex);
  int n = 0;
  for (const TBatch& b : FBatches) n += b.Sealed ? 1 : 0;
  return n;
}

void TUniBulkInsert::StopThreads() noexcept {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FToLanes.notify_all();
  for (auto& lane : FLanes)
    if (lane->Thread.joinable()) lane->Thread.join();
  std::lock_guard<std::mutex> lock(FMutex);
  FStop = false;
}

bool TUniBulkInsert::Final(const TBatch& b) const {
  return b.State == TState::Committed || b.State == TState::CommitFailed ||
         (b.State == TState::Failed && !b.Executing);
}

bool TUniBulkInsert::MayRun(const TBatch& b) const {
  // Nothing of a batch runs while an older one failed and was not taken:
  // its rows are written again first. Ordered: the older batches have run
  // their parts.
  for (const TBatch& o : FBatches) {
    if (&o == &b) break;
    if (o.State == TState::Failed || o.Held) return false;
    if (FOrdered && o.State == TState::Running && (!o.Sealed || o.Taken < o.Sent || o.Executing)) return false;
  }
  return true;
}

bool TUniBulkInsert::CommitTurn(const TBatch& b) const {
  for (const TBatch& o : FBatches) {
    if (&o == &b) return true;
    if (o.State != TState::Committed && o.State != TState::CommitFailed) return false;
  }
  return true;
}

bool TUniBulkInsert::HasWork(const TLane& lane) const {
  const TBatch* b = lane.Batch;
  if (!b || FClosing || lane.Busy || b->Held || b->State != TState::Running) return false;
  if (b->Taken < b->Sent) return MayRun(*b);
  return b->Sealed && CommitTurn(*b);
}

void TUniBulkInsert::LaneLoop(TLane& lane) {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    FToLanes.wait(lock, [&] { return FStop || HasWork(lane); });
    if (FStop) return;
    TBatch& b = *lane.Batch;
    TUniConnection& conn = *lane.Conn;
    lane.Busy = true;
    if (b.Taken < b.Sent) {
      const int first = b.Taken, count = b.Sent - b.Taken;
      b.Taken = b.Sent;
      b.Executing = true;
      const bool begin = !b.Begun;
      const bool own = b.Own;
      const bool chained = std::exchange(lane.Chained, false);
      lock.unlock();
      std::string error;
      bool begun = !begin;
      try {
        if (begin) {
          if (!own)
            conn.ExecSQL(std::string("SAVEPOINT ") + kBatchSavepoint);
          else if (!(chained && conn.InTransaction()))
            conn.StartTransaction();
          begun = true;
        }
        if (lane.Statement)
          FQuery->ExecuteRange(*lane.Statement, first, count);
        else
          FQuery->ExecuteRange(first, count);
      } catch (...) {
        error = MessageOf(std::current_exception());
        // What the batch wrote goes at once: its locks with it.
        if (begun) Undo(conn, own);
        begun = false;
      }
      lock.lock();
      b.Executing = false;
      b.Begun = begun;
      if (!error.empty() && b.State == TState::Running) {
        b.State = TState::Failed;
        b.Error = error;
        b.ServerFailure = true;
      }
    } else {
      // Sealed, every part run, and every batch before it settled.
      b.State = TState::Committing;
      const bool own = b.Own;
      const bool chain = own && b.Commit == TBulkCommit::Later && conn.CanChainCommits();
      lock.unlock();
      std::string error;
      bool chained = false;
      try {
        if (!own)
          conn.ExecSQL(std::string("RELEASE SAVEPOINT ") + kBatchSavepoint);
        else if (chain)
          chained = conn.CommitAndChain();
        else
          conn.Commit();
      } catch (...) {
        error = MessageOf(std::current_exception());
        // Whatever the server still holds of the failed commit's
        // transaction goes, so that no later statement commits its rows.
        Undo(conn, own);
      }
      lock.lock();
      b.Begun = false;
      b.State = error.empty() ? TState::Committed : TState::CommitFailed;
      b.Error = error;
      lane.Chained = chained && error.empty();
      lane.Batch = nullptr;
    }
    lane.Busy = false;
    FToCaller.notify_all();
    FToLanes.notify_all();
  }
}

void TUniBulkInsert::OpenLanes() {
  // The statement's connection is lane 0; further lanes open once, when
  // nothing runs (the caller's thread alone touches the connection).
  std::vector<std::unique_ptr<TLane>> opened;
  if (FLanes.empty()) {
    auto lane = std::make_unique<TLane>();
    lane->Conn = Connection();
    opened.push_back(std::move(lane));
  }
  TUniConnection* conn = Connection();
  // Inside the caller's transaction batches keep to its connection; the
  // lanes are tried with the first batch outside one.
  const bool tried = !FLanesTried && FLanesWanted > 1 && conn && conn->CanChainCommits() && !conn->InTransaction();
  if (tried) {
    for (int i = 1; i < FLanesWanted; ++i) {
      auto lane = std::make_unique<TLane>();
      lane->Own = std::make_unique<TUniConnection>();
      try {
        conn->OpenTwin(*lane->Own);
        // Preparing tells whether the session sees the table (a temporary
        // one it does not).
        lane->Statement = FQuery->PrepareOn(*lane->Own);
      } catch (const std::exception&) {
        // The batches run on the lanes that opened.
        break;
      }
      lane->Conn = lane->Own.get();
      opened.push_back(std::move(lane));
    }
  }
  std::lock_guard<std::mutex> lock(FMutex);
  if (tried) FLanesTried = true;
  for (auto& lane : opened) FLanes.push_back(std::move(lane));
}

void TUniBulkInsert::CloseLanes() noexcept {
  StopThreads();
  std::lock_guard<std::mutex> lock(FMutex);
  while (FLanes.size() > 1) FLanes.pop_back();
  FNextLane = 0;
  if (!FLanes.empty()) FLanes[0]->Chained = false;
  FLanesTried = false;
}

void TUniBulkInsert::MarkCrowded(TBatch& batch) {
  for (TBatch& o : FBatches)
    if (&o != &batch && o.State != TState::Committed && o.State != TState::CommitFailed)
      o.Crowded = batch.Crowded = true;
}

void TUniBulkInsert::ResumeHeld() {
  bool any = false;
  for (TBatch& b : FBatches) {
    if (!b.Held) continue;
    b.Held = false;
    MarkCrowded(b);
    any = true;
  }
  if (any) FToLanes.notify_all();
}

void TUniBulkInsert::Send(int first, int count) {
  std::unique_lock<std::mutex> lock(FMutex);
  ResumeHeld();
  if (FBatches.empty() || FBatches.back().Sealed) {
    TBatch b;
    b.Start = b.Sent = b.Taken = first;
    if (!FQuery) {
      b.State = TState::Failed;
      b.Error = "Array binding: no statement";
      b.Lane = -1;
      FBatches.push_back(std::move(b));
      return;
    }
    if (FBatches.empty()) {
      // Nothing runs: the connection is ours to prepare on and to open the
      // further lanes from.
      lock.unlock();
      std::string error;
      try {
        FQuery->Prepare();
        if (FQuery->Params().Count() == 0) throw Exception("Array binding: the statement has no parameters");
      } catch (const std::exception& e) {
        error = e.what();
      }
      lock.lock();
      if (FLanes.empty() || (error.empty() && !FLanesTried && FLanesWanted > 1)) {
        lock.unlock();
        if (error.empty()) {
          OpenLanes();
        } else {
          // One lane, to tell the failure on.
          const int wanted = std::exchange(FLanesWanted, 1);
          OpenLanes();
          FLanesWanted = wanted;
        }
        lock.lock();
      }
      if (!error.empty()) {
        b.State = TState::Failed;
        b.Error = error;
      }
    }
    if (FBatches.empty()) {
      // Nothing pending: the caller may have opened a transaction on the
      // connection since; its batches keep to the connection.
      TLane& first = *FLanes[0];
      if (first.Chained && !first.Conn->InTransaction()) first.Chained = false;
      FInCallersTransaction = !first.Chained && first.Conn->Connected() && first.Conn->InTransaction();
    }
    // The lanes take turns.
    int lane = -1;
    const size_t lanes = FInCallersTransaction ? 1 : FLanes.size();
    for (size_t k = 0; k < lanes && lane < 0; ++k) {
      const size_t l = (FNextLane + k) % lanes;
      if (!FLanes[l]->Batch) lane = static_cast<int>(l);
    }
    if (lane < 0) throw Exception("Array binding: every lane runs a batch: take the oldest batch's outcome first");
    TLane& l = *FLanes[static_cast<size_t>(lane)];
    FNextLane = static_cast<size_t>(lane) + 1;
    b.Lane = lane;
    // The lane is idle (its batch was committed): its connection tells
    // whether a transaction of the caller's is open on it.
    if (l.Chained && !l.Conn->InTransaction()) l.Chained = false;
    b.Own = l.Chained || !l.Conn->InTransaction();
    FBatches.push_back(std::move(b));
    TBatch& added = FBatches.back();
    l.Batch = &added;
    MarkCrowded(added);
    if (!l.Thread.joinable()) {
      TLane* lp = &l;
      l.Thread = std::thread([this, lp] { LaneLoop(*lp); });
    }
  }
  TBatch& b = FBatches.back();
  if (first != b.Sent || count < 1 || !FQuery || first + count > FQuery->Params().ArraySize()) {
    if (b.State == TState::Running) {
      b.State = TState::Failed;
      b.ServerFailure = false;
      b.Error = "Array binding: positions " + IntToStr(first) + ".." + IntToStr(first + count - 1) + " sent after " +
                IntToStr(b.Sent) + ", " + IntToStr(FQuery ? FQuery->Params().ArraySize() : 0) + " bound";
    }
    return;
  }
  b.Sent = first + count;
  if (b.State != TState::Running) return;  // nothing more of it runs
  // (No yield after the wake-up: on a busy machine it hands this processor
  // to whatever else waits for it, and the rows that follow wait with it.)
  lock.unlock();
  FToLanes.notify_all();
}

void TUniBulkInsert::EndBatch(int64_t firstRow, TBulkCommit commit) {
  std::unique_lock<std::mutex> lock(FMutex);
  ResumeHeld();
  if (FBatches.empty() || FBatches.back().Sealed) return;
  TBatch& b = FBatches.back();
  b.Sealed = true;
  b.FirstRow = firstRow;
  b.Commit = commit;
  lock.unlock();
  FToLanes.notify_all();
}

void TUniBulkInsert::WaitLaneIdle(std::unique_lock<std::mutex>& lock, TLane& lane) {
  FToCaller.wait(lock, [&] { return !lane.Busy; });
}

void TUniBulkInsert::UndoBatch(std::unique_lock<std::mutex>& lock, TBatch& b) {
  if (b.Lane < 0) return;
  TLane& lane = *FLanes[static_cast<size_t>(b.Lane)];
  WaitLaneIdle(lock, lane);
  // A batch that never began still ends the transaction a chained commit
  // opened for it.
  const bool chained = !b.Begun && b.Own && lane.Chained;
  if (!b.Begun && !chained) return;
  lane.Busy = true;  // the lane's thread keeps off meanwhile
  lane.Chained = false;
  const bool own = b.Own;
  lock.unlock();
  if (lane.Conn->Connected() && (!chained || lane.Conn->InTransaction())) Undo(*lane.Conn, own);
  lock.lock();
  b.Begun = false;
  lane.Busy = false;
  FToLanes.notify_all();
}

void TUniBulkInsert::Hold(std::unique_lock<std::mutex>& lock, TBatch& b) {
  // The lane is idle: undone now, the batch runs again from its first
  // position when resumed.
  UndoBatch(lock, b);
  b.Taken = b.Start;
  if (b.State == TState::Failed && b.ServerFailure) {
    // Its failure may have been the older batch's doing: it runs again.
    b.State = TState::Running;
    b.Error.clear();
  }
}

void TUniBulkInsert::HoldYounger(std::unique_lock<std::mutex>& lock, bool idleOnly) {
  // Every one is held first, so that none takes anything more; each is
  // undone as soon as its lane is idle. Waiting for one lane in particular
  // could wait for ever: a part that runs may wait for a lock of another
  // held batch, which goes only when that one is undone.
  std::vector<TBatch*> held;
  for (size_t i = 1; i < FBatches.size(); ++i) {
    TBatch& y = FBatches[i];
    if (y.Held || y.Lane < 0) continue;
    if (y.State != TState::Running && y.State != TState::Failed) continue;
    // Only one that waits for nothing, when asked: it may hold what the
    // oldest waits for.
    if (idleOnly && (y.Executing || !y.Begun)) continue;
    y.Held = true;
    held.push_back(&y);
  }
  while (!held.empty()) {
    bool waited = true;
    for (size_t i = 0; i < held.size();) {
      TBatch& y = *held[i];
      if (FLanes[static_cast<size_t>(y.Lane)]->Busy) {
        ++i;
        continue;
      }
      Hold(lock, y);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      waited = false;  // the lock was let go meanwhile: look again
    }
    if (!held.empty() && waited) FToCaller.wait(lock);
  }
}

void TUniBulkInsert::ReleaseIdleLocks(std::unique_lock<std::mutex>& lock) {
  // A failed batch's rows go at once; younger batches idle are held.
  for (TBatch& b : FBatches) {
    if (b.State != TState::Failed || b.Executing || !b.Begun || b.Lane < 0) continue;
    if (!FLanes[static_cast<size_t>(b.Lane)]->Busy) UndoBatch(lock, b);
  }
  HoldYounger(lock, true);
}

void TUniBulkInsert::WaitLaneIdleBreaking(std::unique_lock<std::mutex>& lock, TLane& lane) {
  while (!FToCaller.wait_for(lock, kLockPatience, [&] { return !lane.Busy; })) ReleaseIdleLocks(lock);
}

TBulkBatchResult TUniBulkInsert::WaitBatch() {
  std::unique_lock<std::mutex> lock(FMutex);
  ResumeHeld();
  if (FBatches.empty() || !FBatches.front().Sealed) return {};
  TBatch& b = FBatches.front();
  for (;;) {
    if (!FToCaller.wait_for(lock, kLockPatience, [&] { return Final(b); })) {
      // A part that waits may wait for a lock of a younger batch (a commit
      // waits for nothing of theirs).
      if (b.Executing) ReleaseIdleLocks(lock);
      continue;
    }
    if (b.State == TState::Failed && b.Crowded && b.ServerFailure) {
      // It failed beside other batches: it runs again, alone.
      UndoBatch(lock, b);
      HoldYounger(lock, false);
      b.Taken = b.Start;
      b.State = TState::Running;
      b.Error.clear();
      b.Crowded = false;
      FToLanes.notify_all();
      continue;
    }
    break;
  }
  TBulkBatchResult r;
  r.FirstRow = b.FirstRow;
  r.Rows = b.Sent - b.Start;
  r.ErrorText = b.Error;
  if (b.State == TState::Committed) {
    r.Outcome = TBulkBatchOutcome::Committed;
    r.RowsCommitted = r.Rows;
  } else {
    r.Outcome = b.State == TState::CommitFailed ? TBulkBatchOutcome::CommitFailed : TBulkBatchOutcome::Failed;
    r.RowsUndone = r.Rows;
  }
  if (b.State == TState::Failed) {
    // Nothing younger runs until the caller has written these rows
    // another way: it is undone and held.
    UndoBatch(lock, b);
    HoldYounger(lock, false);
    if (b.Lane >= 0) FLanes[static_cast<size_t>(b.Lane)]->Batch = nullptr;
    FBatches.pop_front();
    FToLanes.notify_all();
    return r;
  }
  FBatches.pop_front();
  ResumeHeld();
  return r;
}

void TUniBulkInsert::Cancel() noexcept {
  std::unique_lock<std::mutex> lock(FMutex);
  if (FBatches.empty() || FBatches.back().Sealed) return;
  TBatch& b = FBatches.back();
  b.Held = true;  // the lane takes nothing more of it
  b.State = TState::Failed;
  b.ServerFailure = false;
  if (b.Lane >= 0) WaitLaneIdleBreaking(lock, *FLanes[static_cast<size_t>(b.Lane)]);
  UndoBatch(lock, b);
  if (b.Lane >= 0) FLanes[static_cast<size_t>(b.Lane)]->Batch = nullptr;
  FBatches.pop_back();
  FToLanes.notify_all();
}

TBulkBatchResult TUniBulkInsert::Close() noexcept {
  Cancel();
  TBulkBatchResult all;
  for (;;) {
    TBulkBatchResult r;
    try {
      r = WaitBatch();
    } catch (...) {
      break;
    }
    if (r.Outcome == TBulkBatchOutcome::None) break;
    if (all.Outcome == TBulkBatchOutcome::None) {
      all.FirstRow = r.FirstRow;
      all.Outcome = TBulkBatchOutcome::Committed;
    }
    all.Rows += r.Rows;
    all.RowsCommitted += r.RowsCommitted;
    all.RowsUndone += r.RowsUndone;
    if (r.Failed()) {
      if (!all.Failed()) all.ErrorText = r.ErrorText;
      all.Outcome = TBulkBatchOutcome::Failed;
    }
  }
  StopThreads();
  for (auto& lane : FLanes) {
    TUniConnection* conn = lane->Conn;
    if (!lane->Chained || !conn || !conn->Connected() || !conn->InTransaction()) continue;
    lane->Chained = false;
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
  CloseLanes();
  return all;
}

void TUniBulkInsert::ConnectionClosing() {
  // The load ends with the connection: its lane's thread is let finish
  // first, and nothing more runs on any lane. The connection undoes what
  // is open on it; what the further lanes hold is undone when the batch is
  // taken (their threads are not waited for: one may wait for a lock of
  // this connection, which goes when it closes). A commit already running
  // ends as it will.
  std::unique_lock<std::mutex> lock(FMutex);
  if (FLanes.empty()) return;
  TLane& lane = *FLanes[0];
  FClosing = true;  // no lane starts anything meanwhile
  WaitLaneIdleBreaking(lock, lane);
  FClosing = false;
  for (TBatch& b : FBatches) {
    if (b.State == TState::Committing || b.State == TState::Committed || b.State == TState::CommitFailed) continue;
    if (b.State != TState::Failed) b.Error = "The connection was closed";
    b.State = TState::Failed;
    b.ServerFailure = false;
    if (b.Lane == 0) b.Begun = false;
  }
  lane.Chained = false;
  FToCaller.notify_all();
}

void TUniBulkInsert::ConnectionDestroyed() {
  ConnectionClosing();
  FClientOf = nullptr;
}
