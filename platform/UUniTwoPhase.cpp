/*
 * Passes the two-phase verbs to the driver's session. Held tests an id by trying to start it, and
 * CommitDetached commits first, asking Held only about an unknown id. Other errors reach the
 * caller.
 */
#include "UUniTwoPhase.h"

#include "UUniConnection.h"
#include "UUniProvider.h"

bool TUniTwoPhase::Supported() const { return FConnection.Driver().Session().SupportsTwoPhase(); }

void TUniTwoPhase::Start(const std::string& xid) { FConnection.Driver().Session().TwoPhaseStart(xid); }

void TUniTwoPhase::Prepare(const std::string& xid) { FConnection.Driver().Session().TwoPhasePrepare(xid); }

void TUniTwoPhase::Commit(const std::string& xid) { FConnection.Driver().Session().TwoPhaseCommit(xid); }

void TUniTwoPhase::Rollback(const std::string& xid) { FConnection.Driver().Session().TwoPhaseRollback(xid); }

std::vector<std::string> TUniTwoPhase::Prepared() { return FConnection.Driver().Session().TwoPhaseRecover(); }

bool TUniTwoPhase::Held(const std::string& xid) {
  try {
    Start(xid);
  } catch (const EUniError& e) {
    if (e.Kind() == TUniErrorKind::TransactionExists) return true;
    throw;
  }
  // The start succeeded, so the id was free; without this rollback the probe itself would hold it.
  Rollback(xid);
  return false;
}

TTwoPhaseFate TUniTwoPhase::CommitDetached(const std::string& xid) {
  try {
    Commit(xid);
    return TTwoPhaseFate::Committed;
  } catch (const EUniError& e) {
    switch (e.Kind()) {
      case TUniErrorKind::TransactionEnded:
      case TUniErrorKind::Deadlock: return TTwoPhaseFate::RolledBack;
      // Unknown can also mean still held by another session, so Held decides below.
      case TUniErrorKind::UnknownTransaction: break;
      default: throw;
    }
  }
  return Held(xid) ? TTwoPhaseFate::Held : TTwoPhaseFate::Gone;
}
