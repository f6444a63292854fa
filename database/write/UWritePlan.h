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
// - RunAgain: a failed piece of rows may be written again as one statement
//   (halves of it, to find its bad rows). Not with triggers: they would fire
//   again for the piece's good rows, and what they wrote outside the
//   transaction stays; the piece's rows are then written one statement each,
//   each once, in one transaction.
// A table whose facts cannot all be read from the catalogue (a view, a
// temporary table this server does not list, a query refused) is planned
// as one with triggers: one session, in file order, no piece run again.
#pragma once

struct TDestTableInfo;

struct TWritePlan {
  int Sessions = 1;
  bool KeepOrder = true;
  bool RunAgain = true;

  // The plan for table (null: not known, one session in order) with at
  // most wantedSessions sessions.
  static TWritePlan For(const TDestTableInfo* table, int wantedSessions);
};
