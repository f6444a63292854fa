/*
 * Settles batches whose commit went unanswered. DecideLostCommit asks the pool about the
 * transaction first and calls lookUp only if that leaves the outcome Unknown. CountStoredRows can
 * supply such a count, using the key columns that ExactLookupKey picks. WantsTwoPhaseCommit
 * applies the same key test beforehand, so a prepared transaction is asked for only where no key
 * could settle the matter.
 */
#include "ULostCommit.h"

#include <algorithm>
#include <chrono>

#include "UDestTableInfo.h"
#include "ULog.h"
#include "USqlCreator.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniParam.h"
#include "UUniProvider.h"

std::vector<int> ExactLookupKey(const TDestTableInfo* table, const TStringList& fieldNames, TSqlCreator& creator) {
  if (!table || !table->Known || table->Triggers) return {};
  for (const std::vector<std::string>& key : table->UniqueKeys) {
    // The keys are tried in table order, so a second key can serve when the first has a converted
    // column. The emptiness test is needed because all_of is true for an empty list, which would
    // end the search without a usable key.
    const std::vector<int> columns = TDestTableInfo::KeyColumns(key, fieldNames);
    // A value the statement converts (a date read by its format) is not
    // compared as sent.
    if (!columns.empty() && std::all_of(columns.begin(), columns.end(), [&](int c) {
          return creator.GetParamExpr(c) == ":" + creator.GetParamName(c);
        }))
      return columns;
  }
  return {};
}

bool WantsTwoPhaseCommit(const TDestTableInfo* table, const TStringList& fieldNames, TSqlCreator& creator) {
  return table && table->TwoPhaseCommit() && ExactLookupKey(table, fieldNames, creator).empty();
}

int64_t CountStoredRows(TSessionPool& pool, TSqlCreator& creator, const TStringList& fieldNames,
                        const std::vector<int>& key, const std::vector<TUniParam*>& values, int first, int count) {
  // The answer is -1 and not 0 because a count of 0 means that nothing was stored, and the rows
  // would be written again.
  if (key.empty() || key.size() != values.size() || count <= 0) return -1;
  for (const TUniParam* p : values)
    for (int i = first; i < first + count; ++i)
      if (p->IsNull(i)) return -1;
  std::vector<std::string> names;
  for (int c : key) names.push_back(creator.QuoteName(fieldNames.Strings(c)));
  const std::string table = creator.GetFullTableName();
  // One deadline covers all the attempts. It is checked only after a lock wait has timed out, so
  // the look-up runs at least once and the last attempt may end past it. Other errors give up at
  // once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TSessionPool::kDecideSeconds);
  for (;;) {
    const TSessionStep r = pool.Query([&](TUniConnection& conn) -> TSessionStep {
      TSessionStep s;
      s.Rows = conn.Driver().Session().CountStoredKeys(table, names, values, first, count);
      return s;
    });
    if (r.Ok()) return r.Rows;
    // The lost transaction's rows are still locked while the server ends it.
    if (r.ErrorKind != TUniErrorKind::LockWaitTimeout || std::chrono::steady_clock::now() >= deadline) return -1;
  }
}

TBatchOutcome DecideLostCommit(TSessionPool& pool, const TBatchResult& result, int64_t rows,
                               const std::function<int64_t()>& lookUp) {
  if (result.Outcome != TBatchOutcome::Unknown) return result.Outcome;
  TBatchOutcome decided = pool.DecideLost(result);
  std::string how;
  if (decided == TBatchOutcome::Committed) {
    how = "the server committed its transaction.";
  } else if (decided == TBatchOutcome::Failed) {
    how = "the server did not commit its transaction: its rows are written again.";
  } else {
    const int64_t found = lookUp ? lookUp() : -1;
    if (found < 0) {
      how = "what became of it cannot be found out.";
    } else {
      how = IntToStr(found) + " of its " + IntToStr(rows) + " rows are in the table.";
      // Only all or none decides: 5 of 5 is Committed, 0 of 5 is Failed, and 3 of 5 stays Unknown.
      if (found == rows) decided = TBatchOutcome::Committed;
      if (found == 0) decided = TBatchOutcome::Failed;
    }
  }
  // Told in the run's log with the pool's notes.
  pool.AddNote("the server's answer to a commit was lost (" + result.Error + "); " + how);
  return decided;
}
