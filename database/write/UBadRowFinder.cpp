#include "UBadRowFinder.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <utility>

#include "UCommitDecider.h"
#include "UUniFailure.h"

namespace {

// Bad rows are dense in a failed batch once at least kDenseBadRows were
// found and they are at least one in kDenseShare of the rows settled so
// far: halving would then cost more transactions (each with its commit)
// than writing the rest one statement each in one transaction. A failed
// piece of at most kSinglesPiece rows is written one statement each too.
constexpr int64_t kDenseBadRows = 2;
constexpr int64_t kDenseShare = 32;
constexpr size_t kSinglesPiece = 16;

}  // namespace

TBadRowFinder::TBadRowFinder(TSessionPool& pool, TBatchParts& parts, TBatchBuffer& buffer, TSettings settings,
                             const TBatchBuffer::TSlot& slot, int64_t mayReject)
    : FPool(pool),
      FParts(parts),
      FBuffer(buffer),
      FSettings(std::move(settings)),
      FSlot(slot),
      FAllowance(mayReject),
      FStoppedText(std::string("Not written: ") + TSessionPool::kStoppedText) {}

int64_t TBadRowFinder::MayReject() const {
  if (FAllowance < 0) return -1;
  return std::max<int64_t>(0, FAllowance - static_cast<int64_t>(FFound.Rejected.size()));
}

void TBadRowFinder::RejectAll(const TRows& part, const std::string& message) {
  for (int64_t k : part) FFound.Rejected.emplace_back(k, message);
}

void TBadRowFinder::Perhaps(const TRows& part, const std::string& why) {
  FFound.Perhaps.insert(FFound.Perhaps.end(), part.begin(), part.end());
  FFound.PerhapsWhy = why;
}

void TBadRowFinder::Notes() const {
  if (FSettings.Notes) FSettings.Notes();
}

bool TBadRowFinder::Closed(const TRows& part) {
  if (FStop) {
    RejectAll(part, TBatchParts::kLimitReached);
    return true;
  }
  if (FPool.Stopped()) {
    RejectAll(part, FStoppedText);
    return true;
  }
  return false;
}

TBadRowFinder::TRows TBadRowFinder::Rest(TRows part) {
  for (const TRows& p : FPieces) part.insert(part.end(), p.begin(), p.end());
  FPieces.clear();
  return part;
}

void TBadRowFinder::Halve(const TRows& part) {
  const auto half = part.begin() + static_cast<std::ptrdiff_t>(part.size() / 2);
  FPieces.emplace_front(half, part.end());
  FPieces.emplace_front(part.begin(), half);
}

TBatchResult TBadRowFinder::Decide(TBatchResult r, const TSessionPool::TPart& again, const TRows& rows) {
  // A run whose commit's answer was lost, as the server decides it; one it
  // did not commit runs again where the plan lets it.
  for (int lost = 0; r.Outcome == TBatchOutcome::Unknown && lost < TCommitDecider::kLostCommitAttempts; ++lost) {
    TCommitFate fate = TCommitFate::Unknown;
    if (FSettings.Decider)
      fate = FSettings.Decider->Decide(
          [this](const std::function<TSessionStep(TUniConnection&)>& command) { return FPool.Query(command); },
          {r.Xid, r.Prepared, r.Error}, static_cast<int64_t>(rows.size()),
          [&] { return FSettings.CountFound ? FSettings.CountFound(rows) : -1; });
    Notes();
    if (fate == TCommitFate::Committed) r.Outcome = TBatchOutcome::Committed;
    if (fate != TCommitFate::NotCommitted) break;
    if (!FSettings.RunAgain) {
      r.Outcome = TBatchOutcome::Failed;
      r.Error = "The server did not commit the transaction (" + r.Error + ")";
      break;
    }
    r = FPool.RunAlone(again);
    Notes();
  }
  return r;
}

void TBadRowFinder::RejectEnded(const TRows& part, const std::string& error) {
  for (int64_t k : part)
    FFound.Rejected.emplace_back(
        k, FSettings.RowMessage("Not written again after the server ended its transaction (the table's triggers "
                                "would fire again): " +
                                error));
}

TBatchResult TBadRowFinder::RunTogether(const TRows& part) {
  // The rows as one statement in a transaction of its own: a row alone
  // from its own place, rows together copied side by side first.
  int first = FSlot.Positions[static_cast<size_t>(part.front())];
  if (part.size() > 1) {
    FBuffer.Place(FSlot, part);
    first = static_cast<int>(FBuffer.Scratch());
  }
  const TSessionPool::TPart statement = FParts.Array(first, static_cast<int>(part.size()));
  TBatchResult r = FPool.RunAlone(statement);
  Notes();
  // A row alone that meets a conflict with what others wrote meanwhile is
  // not at fault: it is tried again a few times (where rows may run again).
  for (int attempt = 1; FSettings.RunAgain && part.size() == 1 && attempt < kConflictAttempts &&
                        r.Outcome == TBatchOutcome::Failed && FailureOf(r.ErrorKind).Conflict;
       ++attempt) {
    r = FPool.RunAlone(statement);
    Notes();
  }
  // A row alone whose session was lost before its commit is tried once
  // more on a session that lives: it fails again only when its statement
  // is what gets no answer.
  if (FSettings.RunAgain && part.size() == 1 && r.Outcome == TBatchOutcome::Failed && r.Lost && !FPool.Stopped()) {
    r = FPool.RunAlone(statement);
    Notes();
  }
  return Decide(r, statement, part);
}

void TBadRowFinder::Alone(int64_t k) {
  // One row in a transaction of its own.
  if (Closed({k})) return;
  const TBatchResult r = RunTogether({k});
  ++FSettled;
  if (r.Outcome == TBatchOutcome::Committed) return;
  if (r.Outcome == TBatchOutcome::Unknown) {
    Perhaps({k}, r.Error);
    return;
  }
  if (FPool.Stopped()) {
    FFound.Rejected.emplace_back(k, FStoppedText);
    return;
  }
  if (r.Lost) {
    FFound.Rejected.emplace_back(
        k, FSettings.RowMessage("The statement got no answer in time, or the connection broke (" + r.Error + ")"));
    return;
  }
  FFound.Rejected.emplace_back(k, FSettings.RowMessage(r.Error));
  if (FailureOf(r.ErrorKind).Waited && MayReject() == 0) FStop = true;
}

void TBadRowFinder::Singles(const TRows& part) {
  // The rows one statement each, in order, in one transaction: a refused
  // statement undoes only itself. Where a statement ends the transaction
  // instead (a deadlock, a lock wait that undoes it, a lost session), each
  // row is written alone.
  if (part.empty() || Closed(part)) return;
  // Each row from its own place.
  std::vector<int> positions(part.size());
  for (size_t i = 0; i < part.size(); ++i) positions[i] = FSlot.Positions[static_cast<size_t>(part[i])];
  const TSessionPool::TPart statements = FParts.Singles(std::move(positions), true, MayReject());
  const TBatchResult r = Decide(FPool.RunAlone(statements), statements, part);
  Notes();
  if (r.Outcome == TBatchOutcome::Committed) {
    for (const TRowError& e : r.RowErrors) {
      const int64_t k = part[static_cast<size_t>(e.Row)];
      if (e.Code == TBatchParts::kNotRun) {
        FFound.Rejected.emplace_back(k, TBatchParts::kLimitReached);
        FStop = true;
      } else {
        FFound.Rejected.emplace_back(k, FSettings.RowMessage(e.Message));
      }
    }
    FSettled += static_cast<int64_t>(part.size());
  } else if (r.Outcome == TBatchOutcome::Unknown) {
    Perhaps(part, r.Error);
  } else if (FPool.Stopped()) {
    RejectAll(part, FStoppedText);
  } else if (FSettings.RunAgain) {
    for (int64_t k : part) Alone(k);
  } else {
    // Never run again: the statements that ran are rejected with the
    // transaction; those after the one that ended it never ran.
    const size_t ran = r.FailedStatement >= 0 && static_cast<size_t>(r.FailedStatement) < part.size()
                           ? static_cast<size_t>(r.FailedStatement) + 1
                           : part.size();
    const TRows done(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(ran));
    const TRows rest(part.begin() + static_cast<std::ptrdiff_t>(ran), part.end());
    RejectEnded(done, r.Error);
    FSettled += static_cast<int64_t>(done.size());
    Singles(rest);
  }
}

TBadRowFinder::TFound TBadRowFinder::Find(const std::vector<int64_t>& rows, TUniErrorKind kind) {
  // Pieces of rows in row order, each written as one statement; a failed
  // piece is halved. Once bad rows are dense, or where a failed piece may
  // not run again, the rest are written one statement each.
  TRows together, aside;
  for (int64_t k : rows) (FSlot.Aside[static_cast<size_t>(k)] ? aside : together).push_back(k);
  if (!together.empty()) FPieces.push_back(std::move(together));
  // A lock another client holds: each row waits once, in one transaction.
  if (FailureOf(kind).Waited && !FPieces.empty()) Singles(Rest({}));
  while (!FPieces.empty()) {
    TRows part = std::move(FPieces.front());
    FPieces.pop_front();
    if (Closed(part)) continue;
    const int64_t bad = static_cast<int64_t>(FFound.Rejected.size());
    if (!FSettings.RunAgain || (bad >= kDenseBadRows && bad * kDenseShare >= FSettled)) {
      Singles(Rest(std::move(part)));
    } else if (static_cast<int64_t>(part.size()) > FSettings.BatchRows) {
      Halve(part);  // a statement carries at most a batch
    } else if (part.size() == 1) {
      Alone(part[0]);
    } else {
      const TBatchResult r = RunTogether(part);
      if (r.Outcome == TBatchOutcome::Committed) {
        FSettled += static_cast<int64_t>(part.size());
      } else if (r.Outcome == TBatchOutcome::Unknown) {
        Perhaps(part, r.Error);
      } else if (FailureOf(r.ErrorKind).Waited || part.size() <= kSinglesPiece) {
        Singles(part);
      } else {
        Halve(part);
      }
    }
  }
  // The rows likely repeated: their own statements, in one transaction.
  Singles(aside);
  std::sort(FFound.Rejected.begin(), FFound.Rejected.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::sort(FFound.Perhaps.begin(), FFound.Perhaps.end());
  FBuffer.ReleaseScratch();
  return std::move(FFound);
}
