// The parts a batch writer gives its session pool to run: rows of the
// parameter arrays as one array statement, or each row as a statement of
// its own. The statement is the query's, prepared once on every further
// session of the pool (session 0 runs the query's own unless a new
// session took its place).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "USessionPool.h"
#include "UUniQuery.h"

class TBatchParts {
public:
  // The number a row that a part did not run is told with, and its message.
  static constexpr int kNotRun = -2;
  static constexpr const char* kLimitReached = "Not written: the error limit was reached";

  // The query whose statement the parts run, on `sessions` sessions.
  void Reset(TUniQuery* query, int sessions);
  void Clear() { FStatements.clear(); }
  // The query's statement prepared on a session's connection.
  void PrepareOn(TUniConnection& connection, int session);

  // Positions first .. first + count - 1 as one statement.
  TSessionPool::TPart Array(int first, int count);
  // Each position a statement of its own, in order; one the server refuses
  // without ending the transaction is told as the step's row error (its
  // index in positions), and the others go on. Beside other batches a lock
  // wait is the batch's (it may have met another session's rows); alone it
  // is the row's (another client holds the lock), and once mayReject rows
  // are refused (below 0: no limit) the rows after one that waited are not
  // run (kNotRun). A deadlock, or a statement that ends the transaction, is
  // always the batch's: the part fails, naming that statement
  // (TSessionStep::FailedStatement).
  TSessionPool::TPart Singles(std::vector<int> positions, bool alone, int64_t mayReject);

private:
  int64_t Execute(int session, int first, int count);

  TUniQuery* FQuery = nullptr;
  std::vector<std::unique_ptr<TUniDriverStatement>> FStatements;  // per session
};
