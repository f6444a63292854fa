/*
 * Turns positions of the parameter arrays into callables that a session pool runs later on one of
 * its sessions. Both kinds of part go through Execute, which takes the statement prepared for that
 * session or, where the slot is empty, the query's own. The callables keep a pointer to this
 * object, so it must outlive them. Reset has to come before PrepareOn, which fills a slot that
 * Reset made.
 */
#include "UBatchParts.h"

#include <utility>

#include "UUniFailure.h"

void TBatchParts::Reset(TUniQuery* query, int sessions) {
  FQuery = query;
  FStatements.clear();
  FStatements.resize(static_cast<size_t>(sessions > 0 ? sessions : 1));
}

void TBatchParts::PrepareOn(TUniConnection& connection, int session) {
  FStatements.at(static_cast<size_t>(session)) = FQuery->PrepareOn(connection);
}

int64_t TBatchParts::Execute(int session, int first, int count) {
  TUniDriverStatement* statement = FStatements.at(static_cast<size_t>(session)).get();
  return statement ? FQuery->ExecuteRange(*statement, first, count) : FQuery->ExecuteRange(first, count);
}

TSessionPool::TPart TBatchParts::Array(int first, int count) {
  return [this, first, count](TUniConnection&, int session) {
    TSessionStep r;
    r.Rows = Execute(session, first, count);
    return r;
  };
}

TSessionPool::TPart TBatchParts::Singles(std::vector<int> positions, bool alone, int64_t mayReject) {
  return [this, positions = std::move(positions), alone, mayReject](TUniConnection& c, int session) {
    TSessionStep r;
    for (size_t i = 0; i < positions.size(); ++i) {
      try {
        r.Rows += Execute(session, positions[i], 1);
      } catch (const EUniError& e) {
        const TUniFailure& failure = FailureOf(e.Kind());
        const bool waited = failure.Waited;
        if ((waited && !alone) || failure.TransactionUndone || !c.ServerInTransaction()) {
          // The batch's failure: the statements before this one ran, and
          // are undone with it.
          TSessionStep failed = TSessionStep::FromException(e);
          failed.FailedStatement = static_cast<int64_t>(i);
          return failed;
        }
        r.RowErrors.push_back({static_cast<int64_t>(i), e.ErrorCode(), e.Kind(), e.what()});
        // The limit stops the loop only at a row that waited; other refusals let it run on. With
        // positions {4, 7, 9}, mayReject 1 and a lock wait at 7, index 1 keeps the server's error
        // and index 2 is told as kNotRun.
        if (waited && mayReject >= 0 && static_cast<int64_t>(r.RowErrors.size()) >= mayReject) {
          for (size_t j = i + 1; j < positions.size(); ++j)
            r.RowErrors.push_back({static_cast<int64_t>(j), kNotRun, TUniErrorKind::Other, kLimitReached});
          break;
        }
      }
    }
    return r;
  };
}
