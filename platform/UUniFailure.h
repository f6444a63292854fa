// What a failure of each kind (TUniErrorKind) means to a writer, in one
// table: whether the session is gone, whether the server undid the whole
// transaction or only the statement, and whether it is met because others
// wrote meanwhile (the rows are not at fault) or because of a lock another
// session held too long. Every writer takes these answers from here.
#pragma once

#include "UUniProvider.h"

struct TUniFailure {
  // The session is gone, or gave no answer in time: what the server did of
  // the command is not known, and what its transaction held is undone.
  bool SessionLost = false;
  // The server undid the whole transaction, not only the statement.
  bool TransactionUndone = false;
  // Met because others wrote meanwhile (a deadlock, a conflict found when
  // the row or the commit was checked, a transaction the server ended):
  // the rows are not at fault, and are tried again (kConflictAttempts in
  // all) where they may run again.
  bool Conflict = false;
  // A row lock another session held was waited for too long (the
  // statement alone is undone): beside other batches of the writer the
  // batch's (it may have met their rows), alone the row's (another client
  // holds it).
  bool Waited = false;
};

const TUniFailure& FailureOf(TUniErrorKind kind);
const TUniFailure& FailureOf(const std::exception& e);

// Attempts in all for rows that meet a conflict.
constexpr int kConflictAttempts = 4;
