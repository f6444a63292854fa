#include "USessionPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <random>
#include <thread>
#include <utility>

#include "UDBKind.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniProvider.h"

namespace {

const char* const kSavepoint = "tabulon_batch";

const char* const kTransactionEndedText = "The server ended the batch's transaction";

// Errors that a batch may meet only because others ran beside it (or a
// cluster's other nodes wrote the same rows): a lock wait timeout, a
// deadlock or a conflict found at commit, a row changed since it was read,
// a transaction the server ended.
bool IsConcurrencyError(TUniErrorKind kind) {
  return kind == TUniErrorKind::LockWaitTimeout || kind == TUniErrorKind::Deadlock ||
         kind == TUniErrorKind::WriteConflict || kind == TUniErrorKind::TransactionEnded;
}

TSessionStep TransactionEnded() {
  return TSessionStep::Fail(TSessionStep::TKind::Failed, 0, kTransactionEndedText, TUniErrorKind::TransactionEnded);
}

// How a batch's transaction is opened and ended on its session.
struct TBatchTransaction {
  bool Savepoint = false;  // under a savepoint of the caller's transaction
  std::string Xid;         // two-phase, by this id; else a plain transaction
};

void Undo(TUniConnection& c, const TBatchTransaction& t) noexcept {
  try {
    if (t.Savepoint)
      c.ExecSQL(std::string("rollback to savepoint ") + kSavepoint);
    else if (!t.Xid.empty())
      c.Driver().Session().TwoPhaseRollback(t.Xid);
    else
      c.Rollback();
  } catch (const std::exception&) {
    // the batch's own failure is the one told
  }
}

// Runs a part of a batch whose transaction is open on c: a failure undoes
// the batch at once (its locks go with it), and so does a transaction the
// server ended although the part raised nothing.
TSessionStep RunPart(TUniConnection& c, int session, const TSessionPool::TPart& part, const TBatchTransaction& t) {
  TSessionStep r;
  try {
    r = part(c, session);
  } catch (const std::exception& e) {
    r = TSessionStep::FromException(e);
  }
  if (r.Kind == TSessionStep::TKind::Lost) return r;
  if (r.Ok() && !t.Savepoint && !c.ServerInTransaction()) r = TransactionEnded();
  if (!r.Ok()) Undo(c, t);
  return r;
}

// Opens the batch's transaction (or savepoint) on c, with the lock wait
// wanted (0: as it is).
void BeginBatch(TUniConnection& c, const TBatchTransaction& t, int lockWait) {
  if (lockWait > 0) c.Driver().Session().SetLockWaitSeconds(lockWait);
  if (t.Savepoint) {
    c.ExecSQL(std::string("savepoint ") + kSavepoint);
    return;
  }
  // Nothing of an earlier batch is left open on the session.
  if (c.InTransaction() || c.ServerInTransaction()) c.Rollback();
  if (t.Xid.empty())
    c.StartTransaction();
  else
    c.Driver().Session().TwoPhaseStart(t.Xid);
}

// Commits the batch. Two-phase: prepared, then committed; the step tells
// whether the prepare was answered (after it the transaction leaves the
// server only committed).
TSessionStep CommitBatch(TUniConnection& c, const TBatchTransaction& t) {
  if (!t.Savepoint && !c.ServerInTransaction()) {
    Undo(c, t);
    return TransactionEnded();
  }
  bool prepared = false;
  try {
    if (t.Savepoint) {
      c.ExecSQL(std::string("release savepoint ") + kSavepoint);
    } else if (!t.Xid.empty()) {
      TUniDriverSession& s = c.Driver().Session();
      s.TwoPhasePrepare(t.Xid);
      prepared = true;
      s.TwoPhaseCommit(t.Xid);
    } else {
      c.Commit();
    }
  } catch (const std::exception& e) {
    TSessionStep r = TSessionStep::FromException(e);
    r.Prepared = prepared;
    if (r.Kind != TSessionStep::TKind::Lost) Undo(c, t);
    return r;
  }
  return {};
}

}  // namespace

TSessionPool::TSessionPool() = default;

TSessionPool::~TSessionPool() { Close(); }

int TSessionPool::SessionCount() const {
  int n = 0;
  for (const TSession& s : FSessions) n += s.Live ? 1 : 0;
  return n;
}

std::vector<std::string> TSessionPool::TakeNotes() { return std::exchange(FNotes, {}); }

void TSessionPool::Open(TUniConnection& logon, int sessions, bool sideBySide, bool ordered, const TPrepare& prepare) {
  Close();
  FClosed.clear();
  FLogon = &logon;
  FOrdered = ordered;
  FSavepoints = logon.InTransaction();
  FNext = 0;
  logon.AddClient(this);
  const bool mysql = logon.ProviderKind() == TDBKind::MySQL;
  FOwnLockWait = 0;
  FTwoPhase = false;
  if (mysql) {
    TUniDriverSession& session = logon.Driver().Session();
    try {
      FOwnLockWait = session.LockWaitSeconds();
    } catch (const std::exception&) {
      FOwnLockWait = 0;  // a server without InnoDB: nothing to set
    }
    try {
      FTwoPhase = FTwoPhaseWanted && !FSavepoints && session.SupportsTwoPhase();
    } catch (const std::exception&) {
      FTwoPhase = false;
    }
  }
  if (FTwoPhase) {
    // Transaction ids no other run makes: a random part, then a number
    // for each transaction.
    std::random_device device;
    const uint64_t random = (static_cast<uint64_t>(device()) << 32) ^ device() ^
                            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
    FXidBase = std::string("tabulon.") + hex + ".";
    FXidCount = 0;
  }
  std::vector<std::unique_ptr<TUniConnection>> twins;
  if (sideBySide && sessions > 1 && mysql && !FSavepoints) {
    for (int i = 1; i < sessions; ++i) {
      auto twin = std::make_unique<TUniConnection>();
      try {
        logon.OpenTwin(*twin);
        if (prepare) prepare(*twin, i);
      } catch (const std::exception& e) {
        FNotes.push_back("Write session " + IntToStr(i + 1) + " of " + IntToStr(sessions) +
                         " could not be opened (" + e.what() + "): the rows are written on " + IntToStr(i) +
                         (i == 1 ? " session." : " sessions."));
        break;
      }
      twins.push_back(std::move(twin));
    }
  }
  FSessions.clear();
  FSessions.reserve(twins.size() + 1);
  FSessions.push_back({std::make_unique<TSessionWorker>(0, &logon, nullptr), true, FOwnLockWait});
  int n = 1;
  for (auto& twin : twins) {
    FSessions.push_back({std::make_unique<TSessionWorker>(n, nullptr, std::move(twin)), true, FOwnLockWait});
    ++n;
  }
}

void TSessionPool::Close() noexcept {
  if (FSessions.empty() && !FLogon) return;
  try {
    // An open batch is undone; sealed ones end as they end.
    for (TBatch& b : FBatches) {
      if (b.State == TBatchState::Running && !b.Sealed && !b.Steps.empty() &&
          FSessions[static_cast<size_t>(b.Session)].Live) {
        const TBatchTransaction t{FSavepoints, b.Xid};
        FSessions[static_cast<size_t>(b.Session)]
            .Worker->Post([t](TUniConnection& c) {
              Undo(c, t);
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
      r.Error = "The connection was closed";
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
          r.Outcome = TBatchOutcome::Unknown;
          r.ErrorKind = c.ErrorKind;
          r.Xid = b.Xid;
          r.Prepared = c.Prepared;
        }
      }
      FClosed.push_back(std::move(r));
    }
  } catch (...) {
  }
  FBatches.clear();
  FSessions.clear();
  if (FLogon) FLogon->RemoveClient(this);
  FLogon = nullptr;
}

int TSessionPool::LiveSession() const {
  for (size_t s = 0; s < FSessions.size(); ++s)
    if (FSessions[s].Live) return static_cast<int>(s);
  return -1;
}

int TSessionPool::FreeSession() const {
  const size_t n = FSessions.size();
  // Inside the caller's transaction, or while a batch runs alone, one
  // batch at a time.
  if (n == 0) return -1;
  for (const TBatch& b : FBatches)
    if (b.Alone && b.State == TBatchState::Running) return -1;
  for (size_t k = 0; k < n; ++k) {
    const size_t s = (FNext + k) % n;
    if (!FSessions[s].Live) continue;
    bool busy = false;
    for (const TBatch& b : FBatches) busy = busy || (b.Session == static_cast<int>(s) && b.State != TBatchState::Held);
    if (!busy) return static_cast<int>(s);
  }
  return -1;
}

bool TSessionPool::CanBegin() const {
  if (FSessions.empty()) return false;
  for (const TBatch& b : FBatches)
    if (b.State == TBatchState::Held) return false;
  return FreeSession() >= 0;
}

bool TSessionPool::BatchOpen() const { return !FBatches.empty() && !FBatches.back().Sealed; }

int TSessionPool::Pending() const {
  int n = static_cast<int>(FClosed.size());
  for (const TBatch& b : FBatches) n += b.Sealed ? 1 : 0;
  return n;
}

int TSessionPool::WantedLockWait(const TBatch& batch) const {
  if (FOwnLockWait <= 0) return 0;
  if (batch.Alone || SessionCount() <= 1) return FOwnLockWait;
  return std::min(FOwnLockWait, kSideBySideLockWait);
}

const TSessionPool::TBatch* TSessionPool::Older(const TBatch& batch) const {
  const TBatch* prev = nullptr;
  for (const TBatch& b : FBatches) {
    if (&b == &batch) break;
    prev = &b;
  }
  return prev;
}

int TSessionPool::OwnLockWaitFor(TSession& session) {
  if (FOwnLockWait <= 0 || session.LockWait == FOwnLockWait) return 0;
  return session.LockWait = FOwnLockWait;
}

void TSessionPool::PostPart(TBatch& b, const TPart& part) {
  TSession& session = FSessions[static_cast<size_t>(b.Session)];
  const bool first = b.Steps.empty();
  int lockWait = 0;
  if (first) {
    const int wanted = WantedLockWait(b);
    b.ShortWait = wanted > 0 && wanted < FOwnLockWait;
    if (wanted > 0 && wanted != session.LockWait) {
      lockWait = wanted;
      session.LockWait = wanted;
    }
  }
  if (first) b.Xid = NextXid();
  const TBatchTransaction t{FSavepoints, b.Xid};
  const int number = b.Session;
  // Ordered: the batch's rows reach the server after the older batch's.
  const TBatch* older = first && FOrdered ? Older(b) : nullptr;
  std::shared_future<TSessionStep> before = older ? older->PartsDone : std::shared_future<TSessionStep>();
  std::shared_future<TSessionStep> previous = first ? std::shared_future<TSessionStep>() : b.Steps.back();
  b.Steps.push_back(session.Worker->Post([=](TUniConnection& c) -> TSessionStep {
    if (before.valid()) before.wait();
    if (first) {
      try {
        BeginBatch(c, t, lockWait);
      } catch (const std::exception& e) {
        return TSessionStep::FromException(e);
      }
    } else if (!previous.get().Ok()) {
      return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "An earlier part of the batch failed");
    }
    return RunPart(c, number, part, t);
  }));
  b.PartsDone = b.Steps.back();
}

void TSessionPool::PostCommit(TBatch& b) {
  TSession& session = FSessions[static_cast<size_t>(b.Session)];
  const TBatchTransaction t{FSavepoints, b.Xid};
  const TBatch* prev = Older(b);
  std::shared_future<TSessionStep> older = prev ? prev->Commit : std::shared_future<TSessionStep>();
  std::shared_future<TSessionStep> parts = b.PartsDone;
  b.Commit = session.Worker->Post([=](TUniConnection& c) -> TSessionStep {
    // Every older batch commits first; when one did not, this one is
    // undone (it runs again later).
    const bool olderCommitted = !older.valid() || older.get().Ok();
    if (!parts.valid()) return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "The batch has no rows");
    if (!parts.get().Ok()) return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "A part of the batch failed");
    if (!olderCommitted) {
      Undo(c, t);
      return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "An older batch was not committed");
    }
    return CommitBatch(c, t);
  });
}

void TSessionPool::Start(TBatch& b) {
  b.State = TBatchState::Running;
  b.Steps.clear();
  b.Commit = {};
  b.PartsDone = {};
  for (const TPart& part : b.Parts) PostPart(b, part);
  if (b.Sealed) PostCommit(b);
}

void TSessionPool::Begin(int64_t tag) {
  ResumeHeld();
  if (FSessions.empty()) throw Exception("The write sessions are closed");
  if (BatchOpen()) throw Exception("A batch is open already");
  const int s = FreeSession();
  bool held = false;
  for (const TBatch& b : FBatches) held = held || b.State == TBatchState::Held;
  if (s < 0 || held) throw Exception("Every write session runs a batch: take the oldest batch's outcome first");
  TBatch& b = FBatches.emplace_back();
  b.Tag = tag;
  b.Session = s;
  FNext = static_cast<size_t>(s) + 1;
  if (FBatches.size() > 1) {
    b.Crowded = true;
    for (TBatch& o : FBatches) o.Crowded = true;
  }
}

void TSessionPool::Part(TPart part) {
  if (!BatchOpen()) throw Exception("No batch is open");
  TBatch& b = FBatches.back();
  b.Parts.push_back(std::move(part));
  // A held batch keeps its parts until it runs again.
  if (b.State == TBatchState::Running) PostPart(b, b.Parts.back());
}

void TSessionPool::Seal() {
  if (!BatchOpen()) return;
  TBatch& b = FBatches.back();
  b.Sealed = true;
  if (b.State == TBatchState::Running) PostCommit(b);
}

void TSessionPool::HoldOne(TBatch& b) {
  if (b.State == TBatchState::Held) return;
  TSession& session = FSessions[static_cast<size_t>(b.Session)];
  if (b.Sealed) {
    // Its commit sees that an older batch did not commit and undoes it.
    const TSessionStep r = b.Commit.get();
    if (r.Kind == TSessionStep::TKind::Lost) LoseSession(b.Session, r.Error);
  } else if (!b.Steps.empty() && session.Live) {
    // Open: what its parts wrote is undone after them; the parts to come
    // are kept until it runs again.
    const TBatchTransaction t{FSavepoints, b.Xid};
    const TSessionStep r = session.Worker
                               ->Post([t](TUniConnection& c) {
                                 Undo(c, t);
                                 return TSessionStep();
                               })
                               .get();
    if (r.Kind == TSessionStep::TKind::Lost) LoseSession(b.Session, r.Error);
  }
  b.State = TBatchState::Held;
  b.Steps.clear();
  b.Commit = {};
  b.PartsDone = {};
  b.Alone = false;
  b.Crowded = true;
}

void TSessionPool::HoldYounger() {
  for (size_t i = 1; i < FBatches.size(); ++i) HoldOne(FBatches[i]);
}

void TSessionPool::ResumeHeld() {
  for (const TBatch& b : FBatches)
    if (b.Alone && b.State == TBatchState::Running) return;  // one runs alone
  for (TBatch& b : FBatches) {
    if (b.State != TBatchState::Held) continue;
    b.Session = -1;
    const int s = FreeSession();
    if (s < 0) return;  // it waits for a session
    b.Session = s;
    FNext = static_cast<size_t>(s) + 1;
    b.Crowded = FBatches.size() > 1;
    Start(b);
  }
}

void TSessionPool::LoseSession(int session, const std::string& why) {
  if (session < 0 || static_cast<size_t>(session) >= FSessions.size()) return;
  TSession& s = FSessions[static_cast<size_t>(session)];
  if (!s.Live) return;
  s.Live = false;
  FNotes.push_back("Write session " + IntToStr(session + 1) + " was lost (" + why + "); " +
                   (SessionCount() > 0 ? "its rows are written on the other sessions."
                                       : "no session is left to write on."));
}

TBatchResult TSessionPool::TakeOldest() {
  if (FSessions.empty()) {
    if (FClosed.empty()) return {};
    TBatchResult r = std::move(FClosed.front());
    FClosed.pop_front();
    return r;
  }
  ResumeHeld();
  if (FBatches.empty() || !FBatches.front().Sealed) return {};
  for (;;) {
    TBatch& b = FBatches.front();
    if (b.State == TBatchState::Held) {
      ResumeHeld();
      if (b.State == TBatchState::Held) {
        TBatchResult r;
        r.Outcome = TBatchOutcome::Failed;
        r.Tag = b.Tag;
        r.Error = "No write session is left";
        FBatches.pop_front();
        return r;
      }
    }
    const TSessionStep commit = b.Commit.get();
    TBatchResult r;
    r.Tag = b.Tag;
    r.Session = b.Session;
    for (const auto& step : b.Steps) {
      const TSessionStep& s = step.get();
      r.Rows += s.Rows;
      r.Warnings += s.Warnings;
      r.RowErrors.insert(r.RowErrors.end(), s.RowErrors.begin(), s.RowErrors.end());
    }
    if (commit.Ok()) {
      r.Outcome = TBatchOutcome::Committed;
      FBatches.pop_front();
      return r;
    }
    // What failed: the first part that did, else the commit.
    TSessionStep cause = commit;
    bool atCommit = true;
    for (const auto& step : b.Steps) {
      const TSessionStep& s = step.get();
      if (s.Kind == TSessionStep::TKind::Failed || s.Kind == TSessionStep::TKind::Lost) {
        cause = s;
        atCommit = false;
        break;
      }
    }
    r.Code = cause.Code;
    r.ErrorKind = cause.ErrorKind;
    r.Error = cause.Error;
    r.AtCommit = atCommit;
    HoldYounger();
    if (cause.Kind == TSessionStep::TKind::Lost) {
      LoseSession(b.Session, cause.Error);
      if (atCommit) {
        // Sent, and no answer: the caller finds out what became of it.
        r.Outcome = TBatchOutcome::Unknown;
        r.Xid = b.Xid;
        r.Prepared = commit.Prepared;
        FBatches.pop_front();
        return r;
      }
      // Lost before its commit: the server undoes it; it runs again on a
      // session that lives.
      if (SessionCount() == 0) {
        r.Outcome = TBatchOutcome::Failed;
        FBatches.pop_front();
        return r;
      }
      b.State = TBatchState::Held;
      b.Session = FreeSession();
      Start(b);
      continue;
    }
    if (IsConcurrencyError(cause.ErrorKind) && !b.RanAlone && (b.Crowded || b.ShortWait || atCommit)) {
      // It may have failed for what ran beside it: again, alone.
      b.State = TBatchState::Held;
      if (!FSessions[static_cast<size_t>(b.Session)].Live) b.Session = FreeSession();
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
  TBatchResult r;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int s = LiveSession();
    if (s < 0) {
      r.Outcome = TBatchOutcome::Failed;
      r.Error = FSessions.empty() ? "The write sessions are closed" : "No write session is left";
      return r;
    }
    TSession& session = FSessions[static_cast<size_t>(s)];
    const int lockWait = OwnLockWaitFor(session);
    const TBatchTransaction t{FSavepoints, NextXid()};
    bool atCommit = false;
    const TSessionStep step = session.Worker
                                  ->Post([&, s, lockWait, t](TUniConnection& c) -> TSessionStep {
                                    try {
                                      BeginBatch(c, t, lockWait);
                                    } catch (const std::exception& e) {
                                      return TSessionStep::FromException(e);
                                    }
                                    TSessionStep p = RunPart(c, s, part, t);
                                    if (!p.Ok()) return p;
                                    atCommit = true;
                                    TSessionStep k = CommitBatch(c, t);
                                    k.Rows = p.Rows;
                                    k.Warnings = p.Warnings;
                                    k.RowErrors = std::move(p.RowErrors);
                                    return k;
                                  })
                                  .get();
    r.Session = s;
    r.Rows = step.Rows;
    r.Warnings = step.Warnings;
    r.RowErrors = step.RowErrors;
    r.Code = step.Code;
    r.ErrorKind = step.ErrorKind;
    r.Error = step.Error;
    if (step.Ok()) {
      r.Outcome = TBatchOutcome::Committed;
      return r;
    }
    if (step.Kind == TSessionStep::TKind::Lost) {
      LoseSession(s, step.Error);
      if (atCommit) {
        r.Outcome = TBatchOutcome::Unknown;
        r.Xid = t.Xid;
        r.Prepared = step.Prepared;
        return r;
      }
      continue;  // nothing of it stays: once more on another session
    }
    r.Outcome = TBatchOutcome::Failed;
    return r;
  }
  r.Outcome = TBatchOutcome::Failed;
  return r;
}

TSessionStep TSessionPool::Query(const std::function<TSessionStep(TUniConnection&)>& command) {
  for (;;) {
    const int s = LiveSession();
    if (s < 0) return TSessionStep::Fail(TSessionStep::TKind::Lost, 0, "No write session is left");
    // A look-up waits for a lock as long as the session's own setting says.
    TSession& session = FSessions[static_cast<size_t>(s)];
    const int lockWait = OwnLockWaitFor(session);
    const TSessionStep r = session.Worker
                               ->Post([&, lockWait](TUniConnection& c) {
                                 if (lockWait > 0) c.Driver().Session().SetLockWaitSeconds(lockWait);
                                 return command(c);
                               })
                               .get();
    if (r.Kind != TSessionStep::TKind::Lost) return r;
    LoseSession(s, r.Error);
  }
}

std::string TSessionPool::NextXid() { return FTwoPhase ? FXidBase + IntToStr(++FXidCount) : std::string(); }

TBatchOutcome TSessionPool::DecideLost(const TBatchResult& result) {
  if (result.Outcome != TBatchOutcome::Unknown || result.Xid.empty()) return result.Outcome;
  const std::string xid = result.Xid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDecideSeconds);
  bool prepared = result.Prepared;
  TBatchOutcome verdict = TBatchOutcome::Unknown;
  Query([&](TUniConnection& c) -> TSessionStep {
    TUniDriverSession& s = c.Driver().Session();
    for (;;) {
      // Prepared and no longer its lost session's: committed from here.
      bool listed = true;
      try {
        listed = s.TwoPhaseListed(xid);
        prepared = prepared || listed;
      } catch (const EUniError& e) {
        if (e.Kind() == TUniErrorKind::ConnectionLost) throw;
        // the list may not be read: the commit tells
      }
      if (listed && s.TwoPhaseCommitOrphan(xid)) {
        verdict = TBatchOutcome::Committed;
        return {};
      }
      // Neither listed nor held by a session: gone, and a prepared
      // transaction leaves only committed; one that was not prepared was
      // rolled back with its session.
      if (!s.TwoPhaseHeld(xid)) {
        verdict = prepared ? TBatchOutcome::Committed : TBatchOutcome::Failed;
        return {};
      }
      // Still its session's (which the server has not yet seen go, or
      // which is ending it): asked again shortly.
      if (std::chrono::steady_clock::now() >= deadline) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  return verdict;
}
