/*
 * Runs batches of rows as transactions on several write sessions at once and hands their outcomes
 * back in the order the batches were begun. The caller goes through Begin, Part and Seal for a
 * batch, and TakeOldest for the front of FBatches. Parts and commits are jobs queued on the worker
 * of the batch's session, linked by shared futures: a part waits for the part before it, a commit
 * for the commit of the batch before it. When the front batch fails, the younger ones are held,
 * and it runs again or is reported before they resume.
 */
#include "USessionPool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "UCommitDecider.h"
#include "UDebugChecks.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniFailure.h"

namespace {

// How long the caller waits for a session before it asks the wait check
// again.
constexpr std::chrono::milliseconds kWaitSlice{100};

// Errors that a batch may meet only because others ran beside it (or a
// cluster's other nodes wrote the same rows): a conflict, or a lock waited
// for too long.
bool IsConcurrencyError(TUniErrorKind kind) {
  const TUniFailure& f = FailureOf(kind);
  return f.Conflict || f.Waited;
}

}  // namespace

TSessionPool::TSessionPool() = default;

TSessionPool::~TSessionPool() { Close(); }

// FBatches is read and changed without a lock, so it belongs to the thread that called Open. The
// queued jobs do not touch it; they work on copies and futures.
void TSessionPool::CheckThread() const {
  TABULON_CHECK(FSessions.Empty() || FOwner == std::this_thread::get_id(),
                "the session pool is used by a thread that did not open it");
}

void TSessionPool::CheckNothingRuns() const {
  CheckThread();
  // Held batches may be present, since they have no job queued until they are started again.
  for (const TBatch& b : FBatches)
    TABULON_CHECK(b.State == TBatchState::Held, "a batch runs while the pool runs a command alone");
}

void TSessionPool::Open(TUniConnection& logon, const TPlan& plan, const TPrepare& prepare, TCommitDecider* decider) {
  Close();
  FClosed.clear();
  // The batches commit and undo on their own: inside a transaction the
  // caller began they would commit or undo the caller's work with theirs.
  if (logon.InTransaction() || logon.ServerInTransaction())
    throw Exception("The connection holds a transaction open: commit it or roll it back before rows are written "
                    "(each batch of rows is a transaction of its own).");
  FOwner = std::this_thread::get_id();
  FLogon = &logon;
  FPlan = plan;
  if (FPlan.BoundToLogon) FPlan.SideBySide = false;
  FDecider = decider;
  FStopped = false;
  // A new flag instead of a reset one: jobs share ownership of the flag they were posted with, so
  // one set by an earlier Stop stays set for them.
  FStopFlag = std::make_shared<std::atomic<bool>>(false);
  FNext = 0;
  logon.AddClient(this);
  FSessions.Open(logon, {FPlan.Sessions, FPlan.SideBySide, FPlan.BoundToLogon, prepare, decider});
}

void TSessionPool::Close() noexcept { CloseAll(true); }

void TSessionPool::CloseAll(bool restore) noexcept {
  if (FSessions.Empty() && !FLogon) return;
  try {
    // An open batch is undone; sealed ones end as they end.
    for (TBatch& b : FBatches) {
      if (b.State == TBatchState::Running && !b.Sealed && !b.Steps.empty() && FSessions.Live(b.Session)) {
        const TBatchTransaction t{b.Xid};
        FSessions.Worker(b.Session)
            .Post([t](TUniConnection& c) {
              t.Undo(c);
              return TSessionStep();
            })
            .wait();
      } else if (b.State == TBatchState::Running && b.Commit.valid()) {
        b.Commit.wait();
      }
    }
    // What became of the sealed batches is kept for the caller.
    for (TBatch& b : FBatches) {
      if (!b.Sealed) continue;
      TBatchResult r;
      r.Tag = b.Tag;
      r.Session = b.Session;
      r.Outcome = TBatchOutcome::Failed;
      r.Error = FStopped ? kStoppedText : "The connection was closed";
      if (b.State == TBatchState::Running && b.Commit.valid()) {
        const TSessionStep c = b.Commit.get();
        for (const auto& step : b.Steps) {
          const TSessionStep& st = step.get();
          r.Rows += st.Rows;
          r.RowErrors.insert(r.RowErrors.end(), st.RowErrors.begin(), st.RowErrors.end());
        }
        if (c.Ok()) {
          r.Outcome = TBatchOutcome::Committed;
        } else if (c.Kind == TSessionStep::TKind::Lost && !b.Steps.empty() && b.Steps.back().get().Ok()) {
          // The last part speaks for all of them: a part after a failed one is skipped, so an Ok
          // last part means each part ran and just the commit's answer is in doubt.
          r.Outcome = TBatchOutcome::Unknown;
          r.ErrorKind = c.ErrorKind;
          r.Xid = b.Xid;
          r.Prepared = c.Prepared;
        }
      }
      // Added in batch order, so TakeOldest can go on handing out outcomes oldest first once the
      // sessions are gone.
      FClosed.push_back(std::move(r));
    }
  } catch (...) {
  }
  // Reached even when collecting the outcomes threw, so the sessions are closed and the logon
  // connection forgets this client in either case.
  FBatches.clear();
  FSessions.Close(restore);
  if (FLogon) FLogon->RemoveClient(this);
  FLogon = nullptr;
}

int TSessionPool::FreeSession() const {
  const int n = FSessions.Size();
  if (n == 0) return -1;
  // While a batch runs alone, one batch at a time.
  for (const TBatch& b : FBatches)
    if (b.Alone && b.State == TBatchState::Running) return -1;
  for (int k = 0; k < n; ++k) {
    // The search goes round from FNext to spread the batches: with 4 sessions and FNext 3 it tries
    // 3, 0, 1, 2.
    const int s = static_cast<int>((FNext + static_cast<size_t>(k)) % static_cast<size_t>(n));
    if (!FSessions.Live(s)) continue;
    bool busy = false;
    // A session counts as busy until its batch's outcome is taken, not just until the commit has
    // ended, because the batch stays in FBatches that long. A held batch occupies none.
    for (const TBatch& b : FBatches) busy = busy || (b.Session == s && b.State != TBatchState::Held);
    if (!busy) return s;
  }
  return -1;
}

bool TSessionPool::CanBegin() const {
  CheckThread();
  if (FSessions.Empty() || FStopped) return false;
  // A held batch has the first claim on a free session, so no new one may begin before it runs
  // again.
  for (const TBatch& b : FBatches)
    if (b.State == TBatchState::Held) return false;
  return FreeSession() >= 0;
}

// Looking at the last batch is enough: Begin refuses a new one while the last is unsealed.
bool TSessionPool::BatchOpen() const { return !FBatches.empty() && !FBatches.back().Sealed; }

int TSessionPool::Pending() const {
  int n = static_cast<int>(FClosed.size());
  for (const TBatch& b : FBatches) n += b.Sealed ? 1 : 0;
  return n;
}

int TSessionPool::WantedLockWait(const TBatch& batch) const {
  const int own = FSessions.OwnLockWait();
  if (own <= 0) return 0;
  // The full wait applies where no other batch can be the one holding the lock. Side by side it is
  // capped at kSideBySideLockWait, so that a batch blocked by its neighbour gives up early and can
  // be run again alone.
  if (batch.Alone || SessionCount() <= 1) return own;
  return std::min(own, kSideBySideLockWait);
}

const TSessionPool::TBatch* TSessionPool::Older(const TBatch& batch) const {
  const TBatch* prev = nullptr;
  for (const TBatch& b : FBatches) {
    if (&b == &batch) break;
    prev = &b;
  }
  return prev;
}

TSessionStep TSessionPool::Await(const std::shared_future<TSessionStep>& step) {
  if (FWaitCheck && !FStopped) {
    while (step.wait_for(kWaitSlice) != std::future_status::ready) {
      bool stop = false;
      try {
        stop = FWaitCheck();
      } catch (...) {
        stop = false;  // the interface's trouble is not the batch's
      }
      if (stop) {
        Stop();
        break;
      }
    }
  }
  // Still blocks after Stop until the job has really ended, so callers may read the step and reuse
  // what the job worked on.
  return step.get();
}

void TSessionPool::Stop() {
  if (FStopped) return;
  FStopped = true;
  // Set before the running statements are ended, so a job whose statement is interrupted already
  // finds the flag set.
  FStopFlag->store(true);
  FSessions.Interrupt();
}

void TSessionPool::PostPart(TBatch& b, const TPart& part) {
  const bool first = b.Steps.empty();
  int lockWait = 0;
  if (first) {
    const int wanted = WantedLockWait(b);
    // Remembers that the wait was cut, since a lock timeout then does not prove that the session's
    // own setting would have been exceeded. TakeOldest reads this when it decides on another run.
    b.ShortWait = wanted > 0 && wanted < FSessions.OwnLockWait();
    lockWait = FSessions.LockWaitFor(b.Session, wanted);
    // Each run gets a new id: Start empties Steps, which makes the batch's first part the first
    // again.
    b.Xid = NextXid();
  }
  const TBatchTransaction t{b.Xid};
  const int number = b.Session;
  TSessionWorker* worker = &FSessions.Worker(b.Session);
  const std::shared_ptr<std::atomic<bool>> stopped = FStopFlag;
  // Ordered: the batch's rows reach the server after the older batch's.
  const TBatch* older = first && FPlan.Ordered ? Older(b) : nullptr;
  // The older batch is sealed by now, as only the last batch can be open, so its PartsDone stands
  // for its final part and not just the latest so far.
  std::shared_future<TSessionStep> before = older ? older->PartsDone : std::shared_future<TSessionStep>();
  std::shared_future<TSessionStep> previous = first ? std::shared_future<TSessionStep>() : b.Steps.back();
  // Everything is captured by value, the part included, because the job runs on the worker's
  // thread while the caller goes on and may change or remove the batch.
  b.Steps.push_back(worker->Post([=](TUniConnection& c) -> TSessionStep {
    if (before.valid()) before.wait();
    if (first) {
      try {
        t.Begin(c, lockWait);
      } catch (const std::exception& e) {
        return TSessionStep::FromException(e);
      }
    } else if (!previous.get().Ok()) {
      return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "An earlier part of the batch failed");
    }
    return t.Run(c, number, part, *worker, *stopped);
  }));
  b.PartsDone = b.Steps.back();
}

void TSessionPool::PostCommit(TBatch& b) {
  const TBatchTransaction t{b.Xid};
  // Waiting for the direct predecessor covers all older batches, since its commit waited for its
  // own predecessor in the same way. With batches 1, 2 and 3, a failed commit of 1 makes 2 undo
  // its rows, and then 3.
  const TBatch* prev = Older(b);
  std::shared_future<TSessionStep> older = prev ? prev->Commit : std::shared_future<TSessionStep>();
  std::shared_future<TSessionStep> parts = b.PartsDone;
  b.Commit = FSessions.Worker(b.Session).Post([=](TUniConnection& c) -> TSessionStep {
    // Every older batch commits first; when one did not, this one is
    // undone (it runs again later).
    const bool olderCommitted = !older.valid() || older.get().Ok();
    if (!parts.valid()) return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "The batch has no rows");
    if (!parts.get().Ok()) return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "A part of the batch failed");
    if (!olderCommitted) {
      t.Undo(c);
      return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "An older batch was not committed");
    }
    return t.Commit(c);
  });
}

void TSessionPool::Start(TBatch& b) {
  b.State = TBatchState::Running;
  b.Steps.clear();
  b.Commit = {};
  b.PartsDone = {};
  // Parts stay with the batch until its outcome is taken, which is what lets it be written again
  // from its first row. An open batch gets its commit later, from Seal.
  for (const TPart& part : b.Parts) PostPart(b, part);
  if (b.Sealed) PostCommit(b);
}

void TSessionPool::Begin(int64_t tag) {
  CheckThread();
  if (FSessions.Empty()) throw Exception("The write sessions are closed");
  if (FStopped) throw Exception(std::string("No rows are written any more: ") + kStoppedText);
  ResumeHeld();
  if (BatchOpen()) throw Exception("A batch is open already");
  if (SessionCount() == 0) {
    // Every session was lost: one more is tried before the rows fail.
    for (int s = 0; s < FSessions.Size() && SessionCount() == 0; ++s) FSessions.Replace(s);
    if (SessionCount() == 0)
      throw Exception("The connection to the server was lost and no new one could be opened: " +
                      FSessions.LastNote());
  }
  const int s = FreeSession();
  bool held = false;
  for (const TBatch& b : FBatches) held = held || b.State == TBatchState::Held;
  // The caller takes the oldest outcome first whenever CanBegin is false.
  if (s < 0 || held) throw Exception("Every write session runs a batch: take the oldest batch's outcome first");
  TBatch& b = FBatches.emplace_back();
  b.Tag = tag;
  b.Session = s;
  FNext = static_cast<size_t>(s) + 1;
  // Marks the batches already running too: from now on a conflict in one of them may come from
  // this one, which entitles it to a run alone.
  if (FBatches.size() > 1) {
    b.Crowded = true;
    for (TBatch& o : FBatches) o.Crowded = true;
  }
}

void TSessionPool::Part(TPart part) {
  CheckThread();
  if (!BatchOpen()) throw Exception("No batch is open");
  TBatch& b = FBatches.back();
  b.Parts.push_back(std::move(part));
  // A held batch keeps its parts until it runs again.
  if (b.State == TBatchState::Running) PostPart(b, b.Parts.back());
}

void TSessionPool::Seal() {
  CheckThread();
  if (!BatchOpen()) return;
  TBatch& b = FBatches.back();
  b.Sealed = true;
  if (b.State == TBatchState::Running) PostCommit(b);
}

void TSessionPool::HoldOne(TBatch& b) {
  if (b.State == TBatchState::Held) return;
  if (b.Sealed) {
    // Its commit sees that an older batch did not commit and undoes it.
    const TSessionStep r = Await(b.Commit);
    if (r.Kind == TSessionStep::TKind::Lost) FSessions.Lose(b.Session, r.Error, false);
  } else if (!b.Steps.empty() && FSessions.Live(b.Session)) {
    // Open: what its parts wrote is undone after them; the parts to come
    // are kept until it runs again.
    const TBatchTransaction t{b.Xid};
    const TSessionStep r = Await(FSessions.Worker(b.Session).Post([t](TUniConnection& c) {
      t.Undo(c);
      return TSessionStep();
    }));
    if (r.Kind == TSessionStep::TKind::Lost) FSessions.Lose(b.Session, r.Error, false);
  }
  // Parts are kept and the futures dropped, so the next Start posts the batch from the beginning.
  // RanAlone stays as it is, so a batch gets its run alone no more than once.
  b.State = TBatchState::Held;
  b.Steps.clear();
  b.Commit = {};
  b.PartsDone = {};
  b.Alone = false;
  b.Crowded = true;
}

void TSessionPool::HoldYounger() {
  // Goes from older to younger, in the order their commits end. Afterwards no younger batch has a
  // job queued, so the front batch can run again and still be committed before them.
  for (size_t i = 1; i < FBatches.size(); ++i) HoldOne(FBatches[i]);
}

void TSessionPool::ResumeHeld() {
  if (FStopped) return;  // nothing runs again
  for (const TBatch& b : FBatches)
    if (b.Alone && b.State == TBatchState::Running) return;  // one runs alone
  for (TBatch& b : FBatches) {
    if (b.State != TBatchState::Held) continue;
    b.Session = -1;
    const int s = FreeSession();
    // Stops at the first batch without a session instead of trying the younger ones, so that they
    // resume in their order.
    if (s < 0) return;  // it waits for a session
    b.Session = s;
    FNext = static_cast<size_t>(s) + 1;
    b.Crowded = FBatches.size() > 1;
    Start(b);
  }
}

TBatchResult TSessionPool::FailureOf(const TBatch& b, const TSessionStep& commit) {
  TBatchResult r;
  // What failed: the first part that did, else the commit.
  const TSessionStep* cause = &commit;
  r.AtCommit = true;
  for (const auto& step : b.Steps) {
    const TSessionStep& s = step.get();
    if (s.Kind == TSessionStep::TKind::Failed || s.Kind == TSessionStep::TKind::Lost) {
      cause = &s;
      r.AtCommit = false;
      break;
    }
  }
  r.Code = cause->Code;
  r.ErrorKind = cause->ErrorKind;
  r.Error = cause->Error;
  r.FailedStatement = cause->FailedStatement;
  r.Lost = cause->Kind == TSessionStep::TKind::Lost;
  return r;
}

TBatchResult TSessionPool::TakeOldest() {
  CheckThread();
  if (FSessions.Empty()) {
    if (FClosed.empty()) return {};
    TBatchResult r = std::move(FClosed.front());
    FClosed.pop_front();
    return r;
  }
  ResumeHeld();
  // An empty result means there is nothing to take yet: no batch, or an oldest one that still
  // receives parts.
  if (FBatches.empty() || !FBatches.front().Sealed) return {};
  // Turns again only after restarting the front batch, which happens at most twice: once for a
  // lost session and once alone.
  for (;;) {
    TBatch& b = FBatches.front();
    if (b.State == TBatchState::Held) {
      ResumeHeld();
      // Still held after the attempt to resume it, so it cannot run any more and its failure is
      // final.
      if (b.State == TBatchState::Held) {
        TBatchResult r;
        r.Outcome = TBatchOutcome::Failed;
        r.Tag = b.Tag;
        r.Error = FStopped ? std::string(kStoppedText)
                           : "The connection to the server was lost and no new one could be opened: " +
                                 FSessions.LastNote();
        FBatches.pop_front();
        return r;
      }
    }
    const TSessionStep commit = Await(b.Commit);
    TBatchResult totals;
    for (const auto& step : b.Steps) {
      const TSessionStep& s = Await(step);
      totals.Rows += s.Rows;
      totals.Warnings += s.Warnings;
      totals.RowErrors.insert(totals.RowErrors.end(), s.RowErrors.begin(), s.RowErrors.end());
    }
    TBatchResult r = commit.Ok() ? TBatchResult() : FailureOf(b, commit);
    r.Tag = b.Tag;
    r.Session = b.Session;
    r.Rows = totals.Rows;
    r.Warnings = totals.Warnings;
    r.RowErrors = std::move(totals.RowErrors);
    if (commit.Ok()) {
      r.Outcome = TBatchOutcome::Committed;
      FBatches.pop_front();
      return r;
    }
    // Done before anything is decided about the front batch, since the younger ones must have
    // undone their rows before it runs again.
    HoldYounger();
    if (r.Lost) {
      FSessions.Lose(b.Session, r.Error, !r.AtCommit);
      if (r.AtCommit) {
        // Sent, and no answer: the caller finds out what became of it.
        r.Outcome = TBatchOutcome::Unknown;
        r.Lost = false;
        r.Xid = b.Xid;
        r.Prepared = commit.Prepared;
        FBatches.pop_front();
        return r;
      }
      // Lost before its commit: the server undoes it. It runs again once,
      // on a session that lives (where rows may run again); lost a second
      // time (a statement that gets no answer in time), it fails, and the
      // caller finds its bad rows.
      if (SessionCount() == 0 || FStopped || !FPlan.RunAgain || ++b.LostRuns > 1) {
        r.Outcome = TBatchOutcome::Failed;
        FBatches.pop_front();
        return r;
      }
      // Set before FreeSession is asked, which would otherwise count this batch as occupying its
      // session, or as running alone and blocking them all.
      b.State = TBatchState::Held;
      b.Session = FreeSession();
      if (b.Session < 0) b.Session = FSessions.First();
      Start(b);
      continue;
    }
    // An uncrowded batch that waited the full lock time in one of its parts fails at once, as
    // running alone would change nothing. The same timeout after a shortened wait leads to a run
    // alone with the session's own wait.
    if (!FStopped && FPlan.RunAgain && IsConcurrencyError(r.ErrorKind) && !b.RanAlone &&
        (b.Crowded || b.ShortWait || r.AtCommit)) {
      // It may have failed for what ran beside it: again, alone.
      b.State = TBatchState::Held;
      if (!FSessions.Live(b.Session)) b.Session = FreeSession();
      // Alone makes FreeSession give out no session and ResumeHeld start nothing while this batch
      // runs; RanAlone prevents a second such run.
      b.Alone = b.RanAlone = true;
      b.Crowded = false;
      Start(b);
      continue;
    }
    r.Outcome = TBatchOutcome::Failed;
    FBatches.pop_front();
    return r;
  }
}

TBatchResult TSessionPool::RunAlone(const TPart& part) {
  CheckNothingRuns();
  TBatchResult r;
  if (FStopped) {
    r.Outcome = TBatchOutcome::Failed;
    r.Error = kStoppedText;
    return r;
  }
  const int s = FSessions.First();
  if (s < 0) {
    r.Outcome = TBatchOutcome::Failed;
    r.Error = FSessions.Empty() ? "The write sessions are closed"
                                : "The connection to the server was lost and no new one could be opened";
    return r;
  }
  const int lockWait = FSessions.LockWaitFor(s, FSessions.OwnLockWait());
  TSessionWorker* worker = &FSessions.Worker(s);
  const std::shared_ptr<std::atomic<bool>> stopped = FStopFlag;
  // Shared with the job, which sets it just before the commit is sent. A connection lost while it
  // is false leaves nothing of the part in the table; once it is true the outcome is unknown.
  auto atCommit = std::make_shared<std::atomic<bool>>(false);
  const TBatchTransaction t{NextXid()};
  // The part is captured by reference, unlike in PostPart, because Await does not return before
  // the job has ended.
  const TSessionStep step = Await(worker->Post([=, &part](TUniConnection& c) -> TSessionStep {
    try {
      t.Begin(c, lockWait);
    } catch (const std::exception& e) {
      return TSessionStep::FromException(e);
    }
    TSessionStep p = t.Run(c, s, part, *worker, *stopped);
    if (!p.Ok()) return p;
    atCommit->store(true);
    TSessionStep k = t.Commit(c);
    // The counts belong to the part's step, so they are moved over to the commit's step, the one
    // that is returned.
    k.Rows = p.Rows;
    k.Warnings = p.Warnings;
    k.RowErrors = std::move(p.RowErrors);
    return k;
  }));
  r.Session = s;
  r.Rows = step.Rows;
  r.Warnings = step.Warnings;
  r.RowErrors = step.RowErrors;
  r.Code = step.Code;
  r.ErrorKind = step.ErrorKind;
  r.Error = step.Error;
  r.FailedStatement = step.FailedStatement;
  if (step.Ok()) {
    r.Outcome = TBatchOutcome::Committed;
    return r;
  }
  if (step.Kind == TSessionStep::TKind::Lost) {
    FSessions.Lose(s, step.Error, !atCommit->load());
    if (atCommit->load()) {
      r.Outcome = TBatchOutcome::Unknown;
      r.Xid = t.Xid;
      r.Prepared = step.Prepared;
      return r;
    }
    // Nothing of it stays; the caller decides whether to try again.
    r.Lost = true;
  }
  r.Outcome = TBatchOutcome::Failed;
  return r;
}

TSessionStep TSessionPool::Query(const std::function<TSessionStep(TUniConnection&)>& command) {
  CheckNothingRuns();
  // Only a lost connection leads to another attempt; other failures go straight back to the
  // caller. The command may thus run up to three times and must be one that can be repeated.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int s = FSessions.First();
    if (s < 0) break;
    // A look-up waits for a lock as long as the session's own setting says.
    const int lockWait = FSessions.LockWaitFor(s, FSessions.OwnLockWait());
    const TSessionStep r = Await(FSessions.Worker(s).Post([&, lockWait](TUniConnection& c) {
      if (lockWait > 0) c.Driver().Session().SetLockWaitSeconds(lockWait);
      return command(c);
    }));
    if (r.Kind != TSessionStep::TKind::Lost) return r;
    FSessions.Lose(s, r.Error, false);
  }
  return TSessionStep::Fail(TSessionStep::TKind::Lost, 0,
                            "The connection to the server was lost and no new one could be opened",
                            TUniErrorKind::ConnectionLost);
}

std::string TSessionPool::NextXid() const { return FDecider ? FDecider->NextXid() : std::string(); }
