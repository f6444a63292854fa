// Finds the bad rows of a batch that failed as a whole, and writes the
// others. The batch was undone; its rows are written again in few
// statements, each in a transaction of its own: halves of the rows tried
// as one statement each, so that exactly the rows that fail alone are
// rejected, each with the server's own message. Where bad rows are dense
// (at least two found, and at least one in 32 of the rows settled), where
// a failed piece is small, where a lock another client holds is waited
// for, or where the plan does not let a failed piece run again (triggers),
// the rows are written one statement each in one transaction, a refused
// statement undoing only itself. Rows set aside (likely repeated keys) are
// written that way after the others.
//
// A row alone that meets a conflict with what other sessions wrote
// meanwhile (a deadlock, a cluster's certification, a transaction the
// server ended) is tried again a few times; one whose session was lost is
// tried once more on a session that lives. A transaction whose commit got
// no answer is decided by the server (TCommitDecider::Decide): written
// again when it was not committed, "perhaps committed" when it cannot be
// decided. Once the error limit is reached on a row that waited for a
// lock, or the run is stopped, the rows left are rejected without being
// written.
//
// Where the plan does not let rows run again (RunAgain false), every row is
// written one statement each, and a transaction the server ended (or did
// not commit) is never run again: its rows that ran are rejected with its
// message; the rows after the statement that ended it never ran, and are
// written in a new transaction.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "UBatchBuffer.h"
#include "UBatchParts.h"
#include "USessionPool.h"

class TCommitDecider;

class TBadRowFinder {
public:
  struct TSettings {
    bool RunAgain = true;   // a failed piece may run again as one statement
    int64_t BatchRows = 1;  // rows a statement carries at most
    // A row's error as the rejected-rows file tells it.
    std::function<std::string(const std::string&)> RowMessage;
    std::function<void()> Notes;  // takes the pool's notes to the log
    TCommitDecider* Decider = nullptr;  // decides a lost commit (null: perhaps committed)
    // Rows of the slot (record indices) found in the table by key; -1
    // where that cannot be exact.
    std::function<int64_t(const std::vector<int64_t>&)> CountFound;
  };
  // What the rows became; the others are in the table.
  struct TFound {
    std::vector<std::pair<int64_t, std::string>> Rejected;  // record index, message; in order
    std::vector<int64_t> Perhaps;  // record indices committed perhaps, in order
    std::string PerhapsWhy;        // the error of the lost answer
  };

  // A search among the rows of slot; mayReject: how many rows may be
  // rejected before the error limit is reached (below 0: no limit).
  TBadRowFinder(TSessionPool& pool, TBatchParts& parts, TBatchBuffer& buffer, TSettings settings,
                const TBatchBuffer::TSlot& slot, int64_t mayReject);

  // Rows of the slot (record indices, in order) whose batch failed with an
  // error of kind. Once for a finder.
  TFound Find(const std::vector<int64_t>& rows, TUniErrorKind kind);

private:
  using TRows = std::vector<int64_t>;

  // How many more rows may be rejected now (below 0: no limit).
  int64_t MayReject() const;
  void RejectAll(const TRows& part, const std::string& message);
  void Perhaps(const TRows& part, const std::string& why);
  void Notes() const;
  // Rejects part when nothing more is written (the error limit, a stop).
  bool Closed(const TRows& part);
  // What became of a run whose commit's answer was lost (rows: its rows):
  // Committed, Failed (not committed, and not run again) or Unknown; one not
  // committed runs again where the plan lets it.
  TBatchResult Decide(TBatchResult r, const TSessionPool::TPart& again, const TRows& rows);
  // The rows of a transaction the server ended (or did not commit), not
  // run again: rejected with its message.
  void RejectEnded(const TRows& part, const std::string& error);
  TBatchResult RunTogether(const TRows& part);
  void Alone(int64_t k);
  void Singles(const TRows& part);
  // part and every piece still to be written, in order.
  TRows Rest(TRows part);
  void Halve(const TRows& part);

  TSessionPool& FPool;
  TBatchParts& FParts;
  TBatchBuffer& FBuffer;
  const TSettings FSettings;
  const TBatchBuffer::TSlot& FSlot;
  const int64_t FAllowance;
  const std::string FStoppedText;
  TFound FFound;
  std::deque<TRows> FPieces;  // rows still to be written, in row order
  bool FStop = false;         // the error limit was reached on a row that waited
  int64_t FSettled = 0;       // rows found good or bad so far
};
