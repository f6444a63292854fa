// A batch of rows whose commit got no answer (the session was lost, or the
// answer did not come in time) is decided by the server, never guessed:
// where it ran as a two-phase transaction, by that transaction's fate (see
// TSessionPool::DecideLost); else by looking its rows up by a unique key
// where that is exact: no trigger on the table (it may store other values
// than those sent), a key every row gives through a plain parameter, and
// the values compared as the table stores them (through the columns' own
// types). Where neither can tell, its rows are "perhaps committed": the
// caller neither writes them again nor rejects them. No session is ever
// ended from outside to find out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "USessionPool.h"

class TSqlCreator;
class TStringList;
class TUniParam;
struct TDestTableInfo;

// The columns (indices of fieldNames) of the first unique key of table
// that a look-up compares exactly: every column given by a plain
// parameter of the creator's statement; empty where there is none, or
// where table has triggers or is not known.
std::vector<int> ExactLookupKey(const TDestTableInfo* table, const TStringList& fieldNames, TSqlCreator& creator);

// Whether the batches are to be two-phase transactions: where the server
// can keep a prepared one (TDestTableInfo::TwoPhaseCommit) and no exact
// look-up could decide a lost commit (a prepare costs a round trip and a
// flush of the server's log per transaction).
bool WantsTwoPhaseCommit(const TDestTableInfo* table, const TStringList& fieldNames, TSqlCreator& creator);

// Of the count rows at positions first.. of values (one parameter per
// column of key, in its order), how many the creator's table holds, by a
// locking read on a session of pool (which waits while the server still
// ends the lost transaction, up to TSessionPool::kDecideSeconds); -1 when
// a key value is null or the server cannot tell.
int64_t CountStoredRows(TSessionPool& pool, TSqlCreator& creator, const TStringList& fieldNames,
                        const std::vector<int>& key, const std::vector<TUniParam*>& values, int first, int count);

// What became of result's batch (told Unknown) of rows rows: Committed,
// Failed (nothing of it stays: its rows are to be written again) or
// Unknown (perhaps committed). lookUp gives the rows found by key, -1
// where it cannot be exact; it runs only where the server's two-phase
// transaction cannot tell. The run's log gets one warning line saying how
// it was decided.
TBatchOutcome DecideLostCommit(TSessionPool& pool, const TBatchResult& result, int64_t rows,
                               const std::function<int64_t()>& lookUp);
