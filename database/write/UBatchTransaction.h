// A batch's transaction on the session that runs it, and the steps a
// session pool's worker runs for it: open it, run a part of the batch's
// rows in it, commit it, undo it. Plain, or two-phase by an id the work's
// TCommitDecider names (so that a commit whose answer is lost is decided by
// the server). After every part the session must still be in the
// transaction by the server's own word: a transaction the server ended
// (whatever its error, or with none) is a batch undone, never a batch
// written. These run on the session's worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "USessionWorker.h"

class TUniConnection;

// A part of a batch: writes rows on the session given (its connection, and
// its number, to find what was prepared there). It raises, or returns a
// Failed step, when the rows cannot be written; rows it wrote are undone
// with the batch.
using TBatchPart = std::function<TSessionStep(TUniConnection&, int session)>;

struct TBatchTransaction {
  std::string Xid;  // two-phase, by this id; else a plain transaction

  // The error of what the run's stop kept from running.
  static constexpr const char* kStoppedText = "the run was stopped";

  // Opens it, after setting the session's lock wait to lockWait (0: as it
  // is); nothing of an earlier batch is left open on the session.
  void Begin(TUniConnection& c, int lockWait) const;
  // Runs part in it: a failure undoes the batch at once (its locks go with
  // it), and so does a transaction the server ended although the part
  // raised nothing. While it writes, its statements may be ended from
  // outside (the run stopped: see TSessionWorker::InterruptRunning); once
  // the run was stopped it writes nothing.
  TSessionStep Run(TUniConnection& c, int session, const TBatchPart& part, TSessionWorker& worker,
                   const std::atomic<bool>& stopped) const;
  // Commits it. Two-phase: prepared, then committed; the step tells
  // whether the prepare was answered (after it the transaction leaves the
  // server only committed). A failure other than a lost session undoes it.
  TSessionStep Commit(TUniConnection& c) const;
  // Rolls back what is left of it; the batch's own failure is the one told.
  void Undo(TUniConnection& c) const noexcept;
};

// The step of a batch the server ended, and of one the stop kept from
// running.
TSessionStep TransactionEndedStep();
TSessionStep StoppedStep();
