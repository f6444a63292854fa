/*
 * Carries one batch through its transaction on a worker's session: Begin opens it, Run executes a
 * part in it, Commit ends it. Run and Commit hand standard exceptions back as steps and roll back
 * before they return a failure, except for a lost session, which has no connection left to roll
 * back on.
 */
#include "UBatchTransaction.h"

#include <exception>

#include "UUniConnection.h"
#include "UUniProvider.h"
#include "UUniTwoPhase.h"

TSessionStep TransactionEndedStep() {
  return TSessionStep::Fail(TSessionStep::TKind::Failed, 0, "The server ended the batch's transaction",
                            TUniErrorKind::TransactionEnded);
}

TSessionStep StoppedStep() {
  return TSessionStep::Fail(TSessionStep::TKind::Failed, 0, TBatchTransaction::kStoppedText);
}

void TBatchTransaction::Begin(TUniConnection& c, int lockWait) const {
  if (lockWait > 0) c.Driver().Session().SetLockWaitSeconds(lockWait);
  if (c.InTransaction() || c.ServerInTransaction()) c.Rollback();
  if (Xid.empty())
    c.StartTransaction();
  else
    TUniTwoPhase(c).Start(Xid);
}

TSessionStep TBatchTransaction::Run(TUniConnection& c, int session, const TBatchPart& part, TSessionWorker& worker,
                                    const std::atomic<bool>& stopped) const {
  TSessionStep r;
  // Opened before the flag is read: the other way round, a stop set between the two could find
  // nothing to interrupt.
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
  // Closed before Undo below, so that a stop does not end the rollback.
  worker.EndInterruptible();
  if (r.Kind == TSessionStep::TKind::Lost) return r;
  if (r.Ok() && !c.ServerInTransaction()) r = TransactionEndedStep();
  if (!r.Ok()) Undo(c);
  return r;
}

TSessionStep TBatchTransaction::Commit(TUniConnection& c) const {
  if (!c.ServerInTransaction()) {
    Undo(c);
    return TransactionEndedStep();
  }
  bool prepared = false;
  try {
    if (!Xid.empty()) {
      TUniTwoPhase twoPhase(c);
      twoPhase.Prepare(Xid);
      // Set once Prepare has returned, so a session lost during the second step is reported as
      // prepared, and TCommitDecider::Decide can then read a vanished transaction as committed.
      prepared = true;
      twoPhase.Commit(Xid);
    } else {
      c.Commit();
    }
  } catch (const std::exception& e) {
    TSessionStep r = TSessionStep::FromException(e);
    r.Prepared = prepared;
    if (r.Kind != TSessionStep::TKind::Lost) Undo(c);
    return r;
  }
  return {};
}

void TBatchTransaction::Undo(TUniConnection& c) const noexcept {
  try {
    if (!Xid.empty())
      TUniTwoPhase(c).Rollback(Xid);
    else
      c.Rollback();
  } catch (const std::exception&) {
    // the batch's own failure is the one told
  }
}
