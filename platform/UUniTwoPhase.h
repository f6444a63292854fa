// Two-phase transactions of a server session, by transaction id (xid): the
// four verbs a writer's transaction goes through (start, prepare, commit,
// rollback), and what another session can learn and do of a transaction
// whose own session was lost: whether it is still held, and its commit
// once it is free. Over the driver's session operations
// (TUniDriverSession); raises where the engine has no two-phase commit.
#pragma once

#include <string>
#include <vector>

class TUniConnection;

// What became of a prepared transaction that another session tried to
// commit (TUniTwoPhase::CommitDetached).
enum class TTwoPhaseFate {
  Committed,   // committed now, by this session
  RolledBack,  // the server had rolled it back: none of its rows stay
  Held,        // a session still holds it (its own, not yet seen gone)
  Gone,        // the server has no transaction of that id
};

class TUniTwoPhase {
public:
  explicit TUniTwoPhase(TUniConnection& connection) : FConnection(connection) {}

  // Whether a prepared transaction outlives its session on this server.
  bool Supported() const;
  void Start(const std::string& xid);
  // Ends the transaction's statements and prepares it.
  void Prepare(const std::string& xid);
  // Commits the prepared transaction of this session.
  void Commit(const std::string& xid);
  // Rolls back what is left of xid on this session (active or prepared);
  // raises only when the session is lost.
  void Rollback(const std::string& xid);

  // From another session. The ids of the server's prepared transactions.
  std::vector<std::string> Prepared();
  // Whether a session holds xid (active, prepared or being ended): tried
  // by starting xid here, which is rolled back at once when it starts.
  bool Held(const std::string& xid);
  // Commits xid, prepared by a session that is gone: Committed; RolledBack
  // when the server says it rolled it back; Held while a session still
  // holds it; Gone when there is no such transaction (never prepared, or
  // ended already).
  TTwoPhaseFate CommitDetached(const std::string& xid);

private:
  TUniConnection& FConnection;
};
