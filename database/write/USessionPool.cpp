#include "USessionPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <random>
#include <thread>
#include <utility>

#include "UCommitDecider.h"
#include "UDBKind.h"
#include "UDebugChecks.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniFailure.h"
#include "UUniProvider.h"
#include "UUniTwoPhase.h"

namespace {

const char* const kTransactionEndedText = "The server ended the batch's transaction";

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

TSessionStep TransactionEnded() {
  return TSessionStep::Fail(TSessionStep::TKind::Failed, 0, kTransactionEndedText, TUniErrorKind::TransactionEnded);
}

TSessionStep StoppedStep() {
  return TSessionStep::Fail(TSessionStep::TKind::Failed, 0, TSessionPool::kStoppedText);
}

// How a batch's transaction is opened and ended on its session.
struct TBatchTransaction {
  std::string Xid;  // two-phase, by this id; else a plain transaction
};

void SetLockWait(TUniConnection& c, int seconds) { c.Driver().Session().SetLockWaitSeconds(seconds); }

void Undo(TUniConnection& c, const TBatchTransaction& t) noexcept {
  try {
    if (!t.Xid.empty())
      TUniTwoPhase(c).Rollback(t.Xid);
    else
      c.Rollback();
  } catch (const std::exception&) {
    // the batch's own failure is the one told
  }
}

// Runs a part of a batch whose transaction is open on c: a failure undoes
// the batch at once (its locks go with it), and so does a transaction the
// server ended although the part raised nothing. While it writes, its
// statements may be ended from outside (the run stopped); once the run was
// stopped it writes nothing.
TSessionStep RunPart(TUniConnection& c, int session, const TSessionPool::TPart& part, const TBatchTransaction& t,
                     TSessionWorker& worker, const std::atomic<bool>& stopped) {
  TSessionStep r;
  worker.BeginInterruptible();
  if (stopped.load()) {
    r = StoppedStep();
  } else {
    try {
      r = part(c, session);
    } catch (const std::exception& e) {
      r = TSessionStep::FromException(e);
    }
  }
  worker.EndInterruptible();
  if (r.Kind == TSessionStep::TKind::Lost) return r;
  if (r.Ok() && !c.ServerInTransaction()) r = TransactionEnded();
  if (!r.Ok()) Undo(c, t);
  return r;
}

// Opens the batch's transaction on c, with the lock wait wanted (0: as it
// is).
void BeginBatch(TUniConnection& c, const TBatchTransaction& t, int lockWait) {
  if (lockWait > 0) SetLockWait(c, lockWait);
  // Nothing of an earlier batch is left open on the session.
  if (c.InTransaction() || c.ServerInTransaction()) c.Rollback();
  if (t.Xid.empty())
    c.StartTransaction();
  else
    TUniTwoPhase(c).Start(t.Xid);
}

// Commits the batch. Two-phase: prepared, then committed; the step tells
// whether the prepare was answered (after it the transaction leaves the
// server only committed).
TSessionStep CommitBatch(TUniConnection& c, const TBatchTransaction& t) {
  if (!c.ServerInTransaction()) {
    Undo(c, t);
    return TransactionEnded();
  }
  bool prepared = false;
  try {
    if (!t.Xid.empty()) {
      TUniTwoPhase twoPhase(c);
      twoPhase.Prepare(t.Xid);
      prepared = true;
      twoPhase.Commit(t.Xid);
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

void TSessionPool::CheckThread() const {
  TABULON_CHECK(FSessions.empty() || FOwner == std::this_thread::get_id(),
                "the session pool is used by a thread that did not open it");
}

void TSessionPool::CheckNothingRuns() const {
  CheckThread();
  for (const TBatch& b : FBatches)
    TABULON_CHECK(b.State == TBatchState::Held, "a batch runs while the pool runs a command alone");
}

int TSessionPool::SessionCount() const {
  int n = 0;
  for (const TSession& s : FSessions) n += s.Live ? 1 : 0;
  return n;
}

std::vector<std::string> TSessionPool::TakeNotes() { return std::exchange(FNotes, {}); }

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
  FPrepare = prepare;
  FStopped = false;
  FStopFlag = std::make_shared<std::atomic<bool>>(false);
  FNext = 0;
  logon.AddClient(this);
  const bool mysql = logon.ProviderKind() == TDBKind::MySQL;
  FOwnLockWait = 0;
  if (mysql) {
    try {
      FOwnLockWait = logon.Driver().Session().LockWaitSeconds();
    } catch (const std::exception&) {
      FOwnLockWait = 0;  // a server without InnoDB: nothing to set
    }
  }
  // The logon's settings, for the further sessions and for those that
  // take a lost one's place (when the logon's session may be busy or lost).
  FSettings.reset();
  if (mysql) {
    try {
      FSettings = logon.ReadSessionSettings();
    } catch (const std::exception& e) {
      FNotes.push_back(std::string("The session's settings could not be read (") + e.what() +
                       "): the rows are written on 1 session.");
    }
  }
  std::vector<std::unique_ptr<TUniConnection>> twins;
  const int sessions = FPlan.Sessions;
  if (FPlan.SideBySide && sessions > 1 && FSettings) {
    for (int i = 1; i < sessions; ++i) {
      auto twin = std::make_unique<TUniConnection>();
      try {
        logon.OpenTwin(*twin, *FSettings);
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

void TSessionPool::Close() noexcept { CloseAll(true); }

void TSessionPool::CloseAll(bool restore) noexcept {
  if (FSessions.empty() && !FLogon) return;
  try {
    // An open batch is undone; sealed ones end as they end.
    for (TBatch& b : FBatches) {
      if (b.State == TBatchState::Running && !b.Sealed && !b.Steps.empty() &&
          FSessions[static_cast<size_t>(b.Session)].Live) {
        const TBatchTransaction t{b.Xid};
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
          r.Outcome = TBatchOutcome::Unknown;
          r.ErrorKind = c.ErrorKind;
          r.Xid = b.Xid;
          r.Prepared = c.Prepared;
        }
      }
      FClosed.push_back(std::move(r));
    }
    // The logon's session is left as the pool found it: no transaction of
    // the pool's open, and its own lock wait.
    if (restore && !FSessions.empty() && FSessions[0].Live && FSessions[0].Worker->Lent()) {
      const int lockWait = FSessions[0].LockWait != FOwnLockWait ? FOwnLockWait : 0;
      FSessions[0]
          .Worker->Post([lockWait](TUniConnection& c) {
            if (c.InTransaction() || c.ServerInTransaction()) Undo(c, TBatchTransaction{});
            if (lockWait > 0) SetLockWait(c, lockWait);
            return TSessionStep();
          })
          .wait();
    }
  } catch (...) {
  }
  FBatches.clear();
  FSessions.clear();
  FInterrupter.reset();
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
  // While a batch runs alone, one batch at a time.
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
  CheckThread();
  if (FSessions.empty() || FStopped) return false;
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
  return step.get();
}

TUniConnection* TSessionPool::Interrupter(const std::string& identity) {
  if (FInterrupter && FInterrupter->Connected() && FInterrupter->ServerIdentity() == identity)
    return FInterrupter.get();
  // A proxy may spread new sessions over several servers: a session that
  // reached another server could end a stranger's statement.
  for (int attempt = 0; attempt < 3 && FLogon; ++attempt) {
    auto c = std::make_unique<TUniConnection>();
    c->SetProviderName(FLogon->ProviderName());
    c->SetServer(FLogon->Server());
    c->SetPort(FLogon->Port());
    c->SetUsername(FLogon->Username());
    c->SetPassword(FLogon->Password());
    c->SpecificOptions() = FLogon->SpecificOptions();
    c->Connect();
    if (c->ServerIdentity() == identity) {
      FInterrupter = std::move(c);
      return FInterrupter.get();
    }
  }
  return nullptr;
}

void TSessionPool::Stop() {
  if (FStopped) return;
  FStopped = true;
  FStopFlag->store(true);
  for (size_t s = 0; s < FSessions.size(); ++s) {
    TSession& session = FSessions[s];
    if (!session.Live) continue;
    const int64_t thread = session.Worker->ServerThreadId();
    const std::string& identity = session.Worker->ServerIdentity();
    std::string failure;
    try {
      session.Worker->InterruptRunning([&] {
        TUniConnection* c = thread > 0 && !identity.empty() ? Interrupter(identity) : nullptr;
        if (!c) {
          failure = "no connection of the writer reached its server";
          return;
        }
        c->KillQuery(thread);
      });
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (!failure.empty())
      FNotes.push_back("The statement that write session " + IntToStr(static_cast<int64_t>(s) + 1) +
                       " runs could not be ended (" + failure + "): the run ends when it does.");
  }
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
  const TBatchTransaction t{b.Xid};
  const int number = b.Session;
  TSessionWorker* worker = session.Worker.get();
  const std::shared_ptr<std::atomic<bool>> stopped = FStopFlag;
  // Ordered: the batch's rows reach the server after the older batch's.
  const TBatch* older = first && FPlan.Ordered ? Older(b) : nullptr;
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
    return RunPart(c, number, part, t, *worker, *stopped);
  }));
  b.PartsDone = b.Steps.back();
}

void TSessionPool::PostCommit(TBatch& b) {
  TSession& session = FSessions[static_cast<size_t>(b.Session)];
  const TBatchTransaction t{b.Xid};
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
  CheckThread();
  if (FSessions.empty()) throw Exception("The write sessions are closed");
  if (FStopped) throw Exception(std::string("No rows are written any more: ") + kStoppedText);
  ResumeHeld();
  if (BatchOpen()) throw Exception("A batch is open already");
  if (SessionCount() == 0) {
    // Every session was lost: one more is tried before the rows fail.
    for (size_t s = 0; s < FSessions.size() && SessionCount() == 0; ++s) ReplaceSession(static_cast<int>(s));
    if (SessionCount() == 0)
      throw Exception("The connection to the server was lost and no new one could be opened: " +
                      (FNotes.empty() ? std::string("no write session is left") : FNotes.back()));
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
  TSession& session = FSessions[static_cast<size_t>(b.Session)];
  if (b.Sealed) {
    // Its commit sees that an older batch did not commit and undoes it.
    const TSessionStep r = Await(b.Commit);
    if (r.Kind == TSessionStep::TKind::Lost) LoseSession(b.Session, r.Error);
  } else if (!b.Steps.empty() && session.Live) {
    // Open: what its parts wrote is undone after them; the parts to come
    // are kept until it runs again.
    const TBatchTransaction t{b.Xid};
    const TSessionStep r = Await(session.Worker->Post([t](TUniConnection& c) {
      Undo(c, t);
      return TSessionStep();
    }));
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
  if (FStopped) return;  // nothing runs again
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

bool TSessionPool::ReplaceSession(int session) {
  if (!FLogon || FStopped || !FSettings) return false;
  if (session == 0 && FPlan.BoundToLogon) {
    // Another session would not see the destination (a temporary table,
    // gone with the lost one), and might reach a table of the same name.
    FNotes.push_back("Write session 1 is not opened again: the table lives in the logon's session, and went with it.");
    return false;
  }
  try {
    // A twin with the logon's settings as they were when the pool opened.
    auto twin = std::make_unique<TUniConnection>();
    FLogon->OpenTwin(*twin, *FSettings);
    TSession& s = FSessions[static_cast<size_t>(session)];
    // The lost session's worker ends first (what it still has to run fails
    // at once): nothing of its thread may meet what is prepared for the new
    // one.
    s.Worker = std::make_unique<TSessionWorker>(session, nullptr, nullptr);
    if (FPrepare) FPrepare(*twin, session);
    if (session == 0 && FDecider) FDecider->HoldRunLock(*twin);
    s.Worker = std::make_unique<TSessionWorker>(session, nullptr, std::move(twin));
    s.Live = true;
    s.LockWait = FOwnLockWait;
    FNotes.push_back("Write session " + IntToStr(session + 1) + " was opened again.");
    return true;
  } catch (const std::exception& e) {
    FNotes.push_back("Write session " + IntToStr(session + 1) + " could not be opened again (" + e.what() + ").");
    return false;
  }
}

void TSessionPool::LoseSession(int session, const std::string& why, bool endStatement) {
  if (session < 0 || static_cast<size_t>(session) >= FSessions.size()) return;
  TSession& s = FSessions[static_cast<size_t>(session)];
  if (!s.Live) return;
  s.Live = false;
  if (endStatement) {
    // The server may still run the statement that got no answer, holding
    // the locks of the rows it wrote: it is ended, so that the batch's rows
    // can be written again at once. (Never a commit: its outcome would be
    // changed.)
    const int64_t thread = s.Worker->ServerThreadId();
    const std::string& identity = s.Worker->ServerIdentity();
    try {
      if (TUniConnection* c = thread > 0 && !identity.empty() ? Interrupter(identity) : nullptr)
        c->KillQuery(thread);
    } catch (const std::exception&) {
      // the session ended already
    }
  }
  FNotes.push_back("Write session " + IntToStr(session + 1) + " was lost (" + why + ").");
  if (ReplaceSession(session)) return;
  FNotes.push_back(SessionCount() > 0 ? "Its rows are written on the other sessions."
                                      : "No session is left to write on.");
}

TBatchResult TSessionPool::TakeOldest() {
  CheckThread();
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
        r.Error = FStopped ? std::string(kStoppedText)
                           : "The connection to the server was lost and no new one could be opened" +
                                 (FNotes.empty() ? std::string() : ": " + FNotes.back());
        FBatches.pop_front();
        return r;
      }
    }
    const TSessionStep commit = Await(b.Commit);
    TBatchResult r;
    r.Tag = b.Tag;
    r.Session = b.Session;
    for (const auto& step : b.Steps) {
      const TSessionStep& s = Await(step);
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
    r.FailedStatement = cause.FailedStatement;
    HoldYounger();
    if (cause.Kind == TSessionStep::TKind::Lost) {
      LoseSession(b.Session, cause.Error, !atCommit);
      if (atCommit) {
        // Sent, and no answer: the caller finds out what became of it.
        r.Outcome = TBatchOutcome::Unknown;
        r.Xid = b.Xid;
        r.Prepared = commit.Prepared;
        FBatches.pop_front();
        return r;
      }
      // Lost before its commit: the server undoes it. It runs again once,
      // on a session that lives; lost a second time (a statement that gets
      // no answer in time), it fails, and the caller finds its bad rows.
      if (SessionCount() == 0 || FStopped || !FPlan.RunAgain || ++b.LostRuns > 1) {
        r.Outcome = TBatchOutcome::Failed;
        r.Lost = true;
        FBatches.pop_front();
        return r;
      }
      b.State = TBatchState::Held;
      b.Session = FreeSession();
      if (b.Session < 0) b.Session = LiveSession();
      Start(b);
      continue;
    }
    if (!FStopped && FPlan.RunAgain && IsConcurrencyError(cause.ErrorKind) && !b.RanAlone &&
        (b.Crowded || b.ShortWait || atCommit)) {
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
  CheckNothingRuns();
  TBatchResult r;
  if (FStopped) {
    r.Outcome = TBatchOutcome::Failed;
    r.Error = kStoppedText;
    return r;
  }
  const int s = LiveSession();
  if (s < 0) {
    r.Outcome = TBatchOutcome::Failed;
    r.Error = FSessions.empty() ? "The write sessions are closed"
                                : "The connection to the server was lost and no new one could be opened";
    return r;
  }
  TSession& session = FSessions[static_cast<size_t>(s)];
  const int lockWait = OwnLockWaitFor(session);
  TSessionWorker* worker = session.Worker.get();
  const std::shared_ptr<std::atomic<bool>> stopped = FStopFlag;
  auto atCommit = std::make_shared<std::atomic<bool>>(false);
  const TBatchTransaction t{NextXid()};
  const TSessionStep step = Await(session.Worker->Post([=, &part](TUniConnection& c) -> TSessionStep {
    try {
      BeginBatch(c, t, lockWait);
    } catch (const std::exception& e) {
      return TSessionStep::FromException(e);
    }
    TSessionStep p = RunPart(c, s, part, t, *worker, *stopped);
    if (!p.Ok()) return p;
    atCommit->store(true);
    TSessionStep k = CommitBatch(c, t);
    k.Rows = p.Rows;
    k.Warnings = p.Warnings;
    k.RowErrors = std::move(p.RowErrors);
    return k;
  }));
  r.Session = s;
  r.ServerThreadId = session.Worker->ServerThreadId();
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
    LoseSession(s, step.Error, !atCommit->load());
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
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int s = LiveSession();
    if (s < 0) break;
    // A look-up waits for a lock as long as the session's own setting says.
    TSession& session = FSessions[static_cast<size_t>(s)];
    const int lockWait = OwnLockWaitFor(session);
    const TSessionStep r = Await(session.Worker->Post([&, lockWait](TUniConnection& c) {
      if (lockWait > 0) SetLockWait(c, lockWait);
      return command(c);
    }));
    if (r.Kind != TSessionStep::TKind::Lost) return r;
    LoseSession(s, r.Error);
  }
  return TSessionStep::Fail(TSessionStep::TKind::Lost, 0,
                            "The connection to the server was lost and no new one could be opened",
                            TUniErrorKind::ConnectionLost);
}

std::string TSessionPool::NextXid() const { return FDecider ? FDecider->NextXid() : std::string(); }
