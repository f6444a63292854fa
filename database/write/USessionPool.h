// The ordered-commit session pool of the MySQL writer: batches of rows, each
// all or nothing in a transaction of its own, run side by side on several
// sessions of the server and commit in the order they were begun, so that
// the outcome is that of batches run one after the other on one session.
//
// The caller's thread owns every batch's state; each session is a
// TSessionWorker that runs one command at a time and hands back its outcome.
// A batch is a list of parts (commands that write rows on the session given
// them) followed by a commit. The commit of a batch waits on its session
// for the outcome of the commit before it: when that one did not commit,
// this one is rolled back instead, and is run again later. So:
// - a batch commits only after every older batch committed;
// - when the oldest batch fails, every younger batch is undone (rolled
//   back) and held; TakeOldest tells the failure, the caller writes its
//   rows another way (RunAlone), and the held batches run again with the
//   next Begin or TakeOldest;
// - a batch that failed with an error concurrency can cause (a lock wait
//   timeout, a deadlock, a transaction the server ended) while other
//   batches ran beside it, or whose commit met a conflict, runs again alone
//   (nothing younger runs meanwhile) before its failure is believed;
// - while batches run beside each other the sessions wait at most
//   kSideBySideLockWait seconds for a row lock (an older batch that waits
//   for a younger one's lock would otherwise wait for the younger one's
//   commit, which waits for it); alone a batch waits as long as the
//   session's own setting says.
// After every part the session must still be in the batch's transaction
// by the server's own word; a transaction the server ended (whatever its
// error, or with none) is a batch undone, never a batch written. Where the
// work's transactions are two-phase (TCommitDecider::TwoPhase), each batch
// is a two-phase transaction of the decider's id, so that a commit whose
// answer is lost is decided by the server (TCommitDecider::Decide).
//
// Where the plan does not let rows run again (RunAgain false: triggers
// whose writes no rollback reaches), a batch runs once: one lost before
// its commit, or failed for what ran beside it, is told failed, and its
// rows are the caller's to reject.
//
// The sessions are a TSessionSet: the logon's connection is session 0,
// further ones are its twins; a session lost while working is replaced
// where one can be (else its batches run on the others). A batch lost twice
// before its commit (a statement that gets no answer in time) fails: its
// rows are the caller's to sort out. The pool never works inside a
// transaction the caller opened (Open refuses), and what it changes on the
// logon's session (the lock wait) is set back when it closes.
//
// The pool is used by the thread that opened it; while it waits for a
// session it asks the wait check now and then, and once that says the run
// was stopped, it ends the statements that write rows (TSessionSet's
// Interrupt) and runs no batch again.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "UBatchTransaction.h"
#include "USessionSet.h"
#include "USessionWorker.h"
#include "UUniConnection.h"
#include "UWritePlan.h"

enum class TBatchOutcome {
  None,       // no batch
  Committed,  // every row of it is in the table
  Failed,     // refused (a part or its commit): nothing of it stays
  Unknown,    // its commit was sent and the answer lost: the caller finds out
};

struct TBatchResult {
  TBatchOutcome Outcome = TBatchOutcome::None;
  int64_t Tag = 0;        // the caller's tag of the batch
  int Code = 0;           // the error's number (Failed, Unknown)
  TUniErrorKind ErrorKind = TUniErrorKind::Other;  // and its kind
  bool AtCommit = false;  // Failed: every part ran, the commit was refused
  std::string Error;      // its message
  int64_t Rows = 0;       // rows the parts wrote (summed)
  int64_t Warnings = 0;
  std::vector<TRowError> RowErrors;  // rows refused alone while the batch went on
  int Session = -1;       // the session the outcome comes from
  // Unknown: the id of its two-phase transaction (empty for a plain one),
  // and whether its prepare was answered.
  std::string Xid;
  bool Prepared = false;
  bool Lost = false;      // Failed: the session was lost before the commit
  // Failed, one part of statements each: the statement whose failure ended
  // the transaction (the statements before it ran, and were undone); -1
  // where not known.
  int64_t FailedStatement = -1;
};

class TCommitDecider;

class TSessionPool final : public TUniConnectionClient {
public:
  // How the pool runs its batches (see above).
  struct TPlan {
    int Sessions = 1;        // at most, where SideBySide
    bool SideBySide = false;  // batches may run on several sessions
    // The parts of a batch start only once every older batch's parts have
    // run (rows reach the table in the order of the batches: an
    // auto-increment column).
    bool Ordered = true;
    bool RunAgain = true;       // a batch may run again after a failure
    bool BoundToLogon = false;  // the destination lives in the logon's session
    // The plan of a destination's writing.
    static TPlan Of(const TWritePlan& plan) {
      return {plan.Sessions, plan.Sessions > 1, plan.KeepOrder, plan.RunAgain, plan.BoundToLogon};
    }
  };
  using TPart = TBatchPart;
  using TPrepare = TSessionSet::TPrepare;

  // Seconds a part waits for a row lock while batches run side by side.
  static constexpr int kSideBySideLockWait = 2;
  // The error of the batches that did not run because the run was stopped.
  static constexpr const char* kStoppedText = TBatchTransaction::kStoppedText;

  TSessionPool();
  // As Close.
  ~TSessionPool();
  TSessionPool(const TSessionPool&) = delete;
  TSessionPool& operator=(const TSessionPool&) = delete;

  // Opens the pool on logon (lent, idle) as plan says. Raises when logon
  // holds a transaction open: the batches commit on their own, and nothing
  // the caller began may be committed or undone with them. prepare is kept
  // for the sessions opened later in place of lost ones. decider (lent; may
  // be null: plain transactions) names the two-phase transactions and
  // holds the run's lock on a session that replaces the logon's.
  void Open(TUniConnection& logon, const TPlan& plan, const TPrepare& prepare, TCommitDecider* decider);
  // Asked a few times a second while the caller waits for a session: true
  // once the run is stopped (see TDataWriter::SetWaitCheck).
  void SetWaitCheck(std::function<bool()> check) { FWaitCheck = std::move(check); }
  // The run was stopped while the pool waited: the batches not committed
  // fail with kStoppedText (or the error of their ended statement) and no
  // batch begins any more.
  bool Stopped() const { return FStopped; }
  // Waits for the batches that run (those not committed are undone),
  // sets the logon's session back as it was (its lock wait) and closes the
  // further sessions. The logon's connection stays open. Done
  // also when the logon's connection closes or goes: the outcomes of the
  // sealed batches are still told by TakeOldest (committed, or failed with
  // "The connection was closed"), and batches begun after that fail with
  // "The write sessions are closed".
  void Close() noexcept;
  // Open, with a session that lives.
  bool IsOpen() const { return SessionCount() > 0; }
  int SessionCount() const { return FSessions.LiveCount(); }
  // Lines for the log (sessions refused or lost), taken once.
  std::vector<std::string> TakeNotes() { return FSessions.TakeNotes(); }
  // Adds a line for the log, told with the pool's own by TakeNotes.
  void AddNote(std::string note) { FSessions.AddNote(std::move(note)); }

  // A session is free for a new batch (else take the oldest outcome first).
  bool CanBegin() const;
  // Opens a batch on a free session, tagged for the caller. Raises when no
  // session is free.
  void Begin(int64_t tag);
  // Adds a part to the open batch; it runs as soon as its session is free.
  void Part(TPart part);
  // Seals the open batch: it commits when its parts have run and every
  // older batch committed.
  void Seal();
  bool BatchOpen() const;
  // Sealed batches not yet taken.
  int Pending() const;
  // Waits for the oldest sealed batch's outcome and tells it, once.
  TBatchResult TakeOldest();
  // Runs one batch of one part alone on a session of its own choice (the
  // logon's while it lives) and waits: the way a failed batch's rows are
  // written again. A session lost before the commit is Failed with the
  // loss's error (Lost set): nothing of it stays. Only while nothing runs
  // (every batch held, or none).
  TBatchResult RunAlone(const TPart& part);
  // Runs a command outside any batch on a live session (the logon's while
  // it lives) and waits: a look-up, or the decision on a lost commit. Only
  // while nothing runs.
  TSessionStep Query(const std::function<TSessionStep(TUniConnection&)>& command);

private:
  // The logon's connection goes: nothing is set back on it.
  void ConnectionClosing() override { CloseAll(false); }
  void ConnectionDestroyed() override { CloseAll(false); }
  void CloseAll(bool restore) noexcept;

  // A batch's states: Running (its session runs its parts, and its commit
  // once sealed), Held (undone; runs again, from its first part, when
  // resumed).
  enum class TBatchState { Running, Held };
  struct TBatch {
    int64_t Tag = 0;
    TBatchState State = TBatchState::Running;
    bool Sealed = false;  // every part is given; its commit follows them
    int Session = -1;
    std::vector<TPart> Parts;
    std::vector<std::shared_future<TSessionStep>> Steps;  // of the current run
    std::shared_future<TSessionStep> Commit;              // of the current run
    std::shared_future<TSessionStep> PartsDone;           // the current run's last part
    bool Crowded = false;  // another batch ran beside it
    bool Alone = false;    // runs alone; nothing younger runs meanwhile
    bool RanAlone = false; // has run alone already
    bool ShortWait = false;  // ran waiting less for a lock than the session would
    std::string Xid;         // of the current run's two-phase transaction
    int LostRuns = 0;        // runs that lost their session before the commit
  };

  int FreeSession() const;
  void Start(TBatch& batch);
  void PostPart(TBatch& batch, const TPart& part);
  void PostCommit(TBatch& batch);
  // Waits for the younger batches to be undone and holds them.
  void HoldYounger();
  void HoldOne(TBatch& batch);
  void ResumeHeld();
  // Waits for a step, asking the wait check meanwhile.
  TSessionStep Await(const std::shared_future<TSessionStep>& step);
  // The run was stopped: the statements that write rows are ended.
  void Stop();
  // The rules of use (checked builds): the opening thread, and for
  // RunAlone and Query no batch running.
  void CheckThread() const;
  void CheckNothingRuns() const;
  // The batch begun right before batch, if it is still pending.
  const TBatch* Older(const TBatch& batch) const;
  int WantedLockWait(const TBatch& batch) const;
  // The id of the next two-phase transaction; empty without.
  std::string NextXid() const;
  // A failed batch's result: what failed (the first part that did, else
  // the commit).
  static TBatchResult FailureOf(const TBatch& batch, const TSessionStep& commit);

  TSessionSet FSessions;
  std::deque<TBatch> FBatches;      // oldest first; the youngest may be open
  // The outcomes of the sealed batches not yet taken when the pool closed,
  // oldest first: TakeOldest tells them.
  std::deque<TBatchResult> FClosed;
  TPlan FPlan;
  TCommitDecider* FDecider = nullptr;
  TUniConnection* FLogon = nullptr;
  std::function<bool()> FWaitCheck;
  bool FStopped = false;
  // Seen by the parts not yet begun: the run was stopped.
  std::shared_ptr<std::atomic<bool>> FStopFlag = std::make_shared<std::atomic<bool>>(false);
  std::thread::id FOwner;
  size_t FNext = 0;  // the session the next batch tries first
};
