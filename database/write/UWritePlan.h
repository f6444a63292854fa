// How the rows of one destination table are written, decided once from what
// the writer read of the table (TDestTableInfo) and the sessions the user
// allows; the executors and their session pool take every such decision
// from the plan and from nowhere else.
// - Sessions: batches run side by side on several sessions only where a
//   batch that ran beside another can be undone and run again unseen, and
//   where rows do not depend on rows of other batches: a transactional
//   table every session sees, without triggers (they would see the rows out
//   of order and may write where nothing is undone) and without a foreign
//   key to itself (a row may name a parent that another session still
//   holds).
// - KeepOrder: rows reach the server in the order of the file, none set
//   aside to be written after the others: where an auto-increment column
//   numbers the rows, or triggers see them one by one.
// - RunAgain: rows may run again after a failure: a failed piece of rows
//   as one statement (halves of it, to find its bad rows), a batch lost
//   before its commit or failed for what ran beside it, a row alone that
//   met a conflict, a transaction the server did not commit. Not with
//   triggers (or where they cannot be read): they would fire again, and
//   what they wrote outside the transaction stays. Then a batch runs once;
//   one whose statement the server refuses (a row's own fault) is undone and
//   its rows are written one statement each, once each, in one transaction
//   (the triggers of the rows before the refused one fired with the batch);
//   a transaction the server ended, or did not commit, is never run again:
//   its rows are rejected with its message (a lost commit is decided as
//   ever: committed, not committed, or perhaps committed).
// - BoundToLogon: the table lives in the logon's session (a temporary
//   table): written on that session alone, never on one that replaces it,
//   and never in two-phase transactions.
// A table whose facts cannot all be read from the catalogue (a view, a
// temporary table this server does not list, a query refused) is planned
// as one with triggers: one session, in file order, no rows run again.
#pragma once

struct TDestTableInfo;

struct TWritePlan {
  int Sessions = 1;
  bool KeepOrder = true;
  bool RunAgain = true;
  bool BoundToLogon = false;

  // The plan for table (null: not known, one session in order) with at
  // most wantedSessions sessions.
  static TWritePlan For(const TDestTableInfo* table, int wantedSessions);
};
