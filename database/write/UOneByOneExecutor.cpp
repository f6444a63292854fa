#include "UOneByOneExecutor.h"

#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "UDestTableInfo.h"
#include "ULoadType.h"
#include "ULog.h"
#include "URowsRejected.h"
#include "UWriterFailure.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniFailure.h"
#include "UUniParam.h"
#include "UUniProvider.h"
#include "UUniQuery.h"
#include "UUniTwoPhase.h"

namespace {

// What others wrote meanwhile, not the row's own fault: a row that meets
// it alone is tried again, up to kConflictAttempts times in all.
bool IsConflict(const std::exception& e) { return FailureOf(e).Conflict; }

std::string MessageOf(const std::exception& e) {
  const std::string m = e.what();
  return m.empty() ? std::string("The server ended the transaction") : m;
}

// What each kept row became while the rows are written again.
enum : char {
  kToWrite = 0,  // not yet written (or undone with its transaction)
  kWritten = 1,  // written in the transaction that is open
  kSettled = 2,  // committed, rejected, or written on its own
  kPerhaps = 3,  // its commit's answer was lost
};

}  // namespace

TOneByOneExecutor::TOneByOneExecutor() = default;

TOneByOneExecutor::~TOneByOneExecutor() { ReleaseTwin(); }

TDBWriteExecutor& TOneByOneExecutor::SetConnection(TUniQuery* query) {
  TDBWriteExecutor::SetConnection(query);
  FActive = query;
  FDialect = query && query->Connection() ? TDBObjectFactory::CreateDBHelper(query->Connection()->ProviderName())
                                          : nullptr;
  return *this;
}

TUniConnection& TOneByOneExecutor::Conn() const {
  if (!FActive || !FActive->Connection()) throw Exception("Connection is not defined");
  return *FActive->Connection();
}

TCommitDecider::TOnSession TOneByOneExecutor::OnSession() {
  return [this](const std::function<TSessionStep(TUniConnection&)>& command) {
    try {
      return command(Conn());
    } catch (const std::exception& failure) {
      return TSessionStep::FromException(failure);
    }
  };
}

void TOneByOneExecutor::BeforeWork() {
  BeforeWorkWithSql(FSqlCreator->GetSql());
  // The connection counts the rows an UPDATE found, changed or not: none
  // found means no row has the key. Such a row is no error (an update
  // changes the rows that exist); it is counted for the log.
  const std::optional<TLoadType> loadType = LoadTypeOf(Trim(FSqlCreator->GetLoadType()));
  FCountUnmatched = loadType == TLoadType::Update;
  FInserts = loadType == TLoadType::Append || loadType == TLoadType::Replace;
}

void TOneByOneExecutor::BeforeWorkWithSql(const std::string& sql) {
  if (!FQuery || !FQuery->Connection()) throw Exception("TOneByOneExecutor: no connection");
  // What an earlier work of this executor left open is its own, not the
  // caller's.
  if (!FXid.empty() && FActive) ForgetTransaction();
  ReleaseTwin();
  FActive = FQuery;
  TUniConnection& conn = *FQuery->Connection();
  FDebugRowText.clear();
  FCountUnmatched = false;
  FInserts = true;  // the statement of the caller's: an INSERT
  FUnmatchedRowCount = 0;
  FBatchSize = FDialect ? FDialect->GetCommitCount() : 1000;
  if (FBatchSize < 1) FBatchSize = 1;
  NoteWriteSetLimits(FBatchSize, 0);
  FBatchSize = static_cast<int>(WriteSetRows(FBatchSize));
  FKeptBytes = 0;
  ReadUseUnicode();
  // A transaction open now is the caller's: its rows and its end are the
  // caller's business. A table that cannot undo keeps every row the server
  // took: no transaction of the executor's would undo them.
  const bool undoable = !FDestTable || !FDestTable->Known || FDestTable->Transactional;
  const bool useTransaction = (!FDialect || FDialect->UseTransaction()) && undoable;
  FMode = !useTransaction ? TMode::Autocommit : conn.InTransaction() ? TMode::Callers : TMode::Own;
  FConnectionLost = false;
  FCallersTransactionLost = false;
  FXid.clear();
  FXidPrepared = false;
  // The logon's settings, for a session that takes its place should it be
  // lost (read now, while it answers).
  FLogonSettings.reset();
  if (FMode != TMode::Callers && !FPlan.BoundToLogon && conn.ProviderKind() == TDBKind::MySQL) {
    try {
      FLogonSettings = conn.ReadSessionSettings();
    } catch (const std::exception& e) {
      TLog::GetLogger()->Debug(std::string("TOneByOneExecutor: no session can take the logon's place: ") + e.what());
    }
  }
  FSql = sql;
  FPrepared = !FSqlCreator->HasLobColumns();
  UseQuery(*FQuery);
  if (FMode == TMode::Own) BeginOwn();
  FKept.SetFieldCount(FColumns);
  ClearKept();
  FReportMessages.clear();
  FReportedMessages.clear();
  FDeferredRows.clear();
  FDeferredText.clear();
  FDeferredErrors.clear();
  FDeferredMessages.clear();
}

void TOneByOneExecutor::UseQuery(TUniQuery& query) {
  query.Options().QueryRecCount = false;
  if (query.Prepared()) query.UnPrepare();
  query.SetSQL(FSql);
  if (FPrepared) query.Prepare();
  FActive = &query;
  const int n = FFieldNames ? FFieldNames->Count() : 0;
  FColumns = n;
  FParams.assign(static_cast<size_t>(n), nullptr);
  FParamTypes.assign(static_cast<size_t>(n), TFieldType::ftUnknown);
  for (int i = 0; i < n; ++i) {
    // A column whose parameter the statement does not use (the key of an
    // UPDATE always is used; nothing else is left out) has no parameter.
    FParams[static_cast<size_t>(i)] = query.Params().FindParam(FSqlCreator->GetParamName(i));
    FParamTypes[static_cast<size_t>(i)] = FSqlCreator->GetColumnFieldType(i);
  }
}

void TOneByOneExecutor::ReleaseTwin() noexcept {
  if (FActive == FTwinQuery.get()) FActive = FQuery;
  FTwinQuery.reset();
  FTwin.reset();
}

std::string TOneByOneExecutor::LostText() const {
  return SessionTableLost().empty() ? std::string("the connection was lost and no new one could be opened")
                                    : SessionTableLost();
}

bool TOneByOneExecutor::Reopen(const std::string& why) {
  // A table that lives in the logon's session (a temporary table) went
  // with it: no other session may go on (it would not see the table, and
  // might reach one of the same name).
  if (FPlan.BoundToLogon) {
    LoseSessionTable(why);
    FConnectionLost = true;
    return false;
  }
  // Inside the caller's transaction no other session may go on either.
  if (FMode == TMode::Callers || !FLogonSettings || !FQuery || !FQuery->Connection()) {
    FConnectionLost = true;
    return false;
  }
  std::string failure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      auto twin = std::make_unique<TUniConnection>();
      FQuery->Connection()->OpenTwin(*twin, *FLogonSettings);
      auto query = std::make_unique<TUniQuery>();
      query->SetConnection(twin.get());
      ReleaseTwin();
      FTwin = std::move(twin);
      FTwinQuery = std::move(query);
      UseQuery(*FTwinQuery);
      FXid.clear();
      FXidPrepared = false;
      FDecider->HoldRunLock(*FTwin);
      Notice("Warning: the connection the rows are written on was lost (" + why +
             "): a new one with the logon's settings took its place.");
      return true;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  Notice("Warning: the connection the rows are written on was lost (" + why + ") and no new one could be opened (" +
             failure + ").",
         true);
  FConnectionLost = true;
  return false;
}

void TOneByOneExecutor::OpenRecord() {
  FKept.NewRecord();
  const size_t end = static_cast<size_t>(FKept.RecordCount()) * static_cast<size_t>(FColumns);
  if (FGiven.size() < end) FGiven.resize(end);
  for (size_t i = end - static_cast<size_t>(FColumns); i < end; ++i) FGiven[i] = 0;
  FRowOpen = true;
}

void TOneByOneExecutor::ClearKept() {
  FKept.Clear();
  FKeptBytes = 0;
  FKeptRows.clear();
  FRowOpen = false;
}

void TOneByOneExecutor::BindColumn(int column, std::string_view value) {
  TUniParam* p = FParams[static_cast<size_t>(column)];
  if (!p) return;
  p->SetNull(0);
  p->SetDataType(FParamTypes[static_cast<size_t>(column)]);
  BindValue(*p, 0, column, value);
}

void TOneByOneExecutor::SetValue(int64_t row, int column, std::string_view value) {
  if (column < 0 || static_cast<size_t>(column) >= FParams.size())
    throw Exception("TOneByOneExecutor.SetValue: no column " + IntToStr(column));
  if (!FRowOpen) OpenRecord();
  FKept.SetValue(column, value);
  FKeptBytes += static_cast<int64_t>(value.size()) + 1;
  FGiven[static_cast<size_t>(FKept.LastIndex()) * static_cast<size_t>(FColumns) + static_cast<size_t>(column)] = 1;
  try {
    if (FParams[static_cast<size_t>(column)] && IsDateTimeFieldType(FParamTypes[static_cast<size_t>(column)]))
      FDebugRowText += FFieldNames->Strings(column) + "=>\"" + Trim(value) + "\"    ";
    BindColumn(column, value);
  } catch (const std::exception& e) {
    throw Exception("Column " + FFieldNames->Strings(column) + ": " + e.what());
  }
}

void TOneByOneExecutor::NewRow() {
  // A row whose values were set but that was not written is forgotten.
  if (FRowOpen) FKept.DropRecord();
  OpenRecord();
  // A column the row gives no value is null, never the value of the row
  // before.
  for (TUniParam* p : FParams)
    if (p) p->SetNull(0);
}

void TOneByOneExecutor::BindKept(int64_t k) {
  const std::vector<std::string>& record = FKept.GetRecord(k);
  const size_t base = static_cast<size_t>(k) * static_cast<size_t>(FColumns);
  for (int c = 0; c < FColumns; ++c) {
    TUniParam* p = FParams[static_cast<size_t>(c)];
    if (!p) continue;
    if (FGiven[base + static_cast<size_t>(c)])
      BindColumn(c, record[static_cast<size_t>(c)]);
    else
      p->SetNull(0);
  }
}

void TOneByOneExecutor::ExecuteBound(bool countUnmatched) {
  if (FPacketLimit > 0) {
    // A statement larger than the server takes would lose the
    // connection, and every row after it.
    const std::vector<TUniParam*>& positions = FActive->ParamPositions();
    int64_t bytes = 0;
    for (const TUniParam* p : positions) bytes += BoundBytes(*p, 0);
    CheckRowFitsPacket(bytes, static_cast<int64_t>(positions.size()));
  }
  FActive->Execute();
  if (countUnmatched && FActive->RowsAffected() == 0) ++FUnmatchedRowCount;
}

bool TOneByOneExecutor::ServerInTransaction() const {
  try {
    return Conn().ServerInTransaction();
  } catch (const std::exception&) {
    return false;
  }
}

bool TOneByOneExecutor::OwnOpen() const { return !FXid.empty() || Conn().InTransaction(); }

void TOneByOneExecutor::BeginOwn() {
  // Two-phase where the work's lost commits are decided so.
  const std::string xid = FDecider->NextXid();
  if (xid.empty())
    Conn().StartTransaction();
  else
    TUniTwoPhase(Conn()).Start(xid);
  FXid = xid;
  FXidPrepared = false;
}

void TOneByOneExecutor::CommitOwn(bool chain) {
  if (FXid.empty()) {
    if (chain)
      Conn().CommitAndChain();
    else
      Conn().Commit();
    return;
  }
  // The next transaction opens with the next row.
  TUniTwoPhase twoPhase(Conn());
  twoPhase.Prepare(FXid);
  FXidPrepared = true;
  twoPhase.Commit(FXid);
  FXid.clear();
  FXidPrepared = false;
}

void TOneByOneExecutor::ForgetTransaction() {
  // Whatever the server still holds of the transaction goes, so that the
  // rows taken as undone are undone; a connection that is gone refuses
  // it, and its next statement reports that.
  try {
    if (!FXid.empty())
      TUniTwoPhase(Conn()).Rollback(FXid);
    else
      Conn().Rollback();
  } catch (const std::exception&) {
  }
  FXid.clear();
  FXidPrepared = false;
}

void TOneByOneExecutor::RejectKept(int64_t k, const std::string& message) {
  Reject(FKept.GetRecord(k), FKeptRows[static_cast<size_t>(k)], message);
  FReportMessages.push_back(message);
}

void TOneByOneExecutor::RaiseFor(const std::string& message, bool workFailed) {
  // The rows told earlier in the call, then those of the open report.
  DeferReport();
  FReportMessages.clear();
  std::vector<int64_t> rows;
  std::string text, errors;
  rows.swap(FDeferredRows);
  text.swap(FDeferredText);
  errors.swap(FDeferredErrors);
  FReportedMessages.clear();
  FReportedMessages.swap(FDeferredMessages);
  if (rows.empty()) {
    if (workFailed) throw EWriterFailure(message);
    throw Exception(message);
  }
  throw ERowsRejected(message, std::move(rows), std::move(text), std::move(errors));
}

void TOneByOneExecutor::DeferReport() {
  if (RowsInReport() == 0) return;
  try {
    EndReport();
  } catch (const ERowsRejected& r) {
    FDeferredRows.insert(FDeferredRows.end(), r.Rows().begin(), r.Rows().end());
    FDeferredText += r.GetBadRowsText();
    FDeferredErrors += r.GetErrorText();
  }
  FDeferredMessages.insert(FDeferredMessages.end(), FReportMessages.begin(), FReportMessages.end());
  FReportMessages.clear();
}

void TOneByOneExecutor::ReportPerhaps(const std::vector<int64_t>& kept, const std::string& reason,
                                      const std::string& transaction) {
  if (kept.empty()) return;
  std::vector<int64_t> numbers;
  std::vector<std::string> texts;
  for (int64_t k : kept) {
    numbers.push_back(FKeptRows[static_cast<size_t>(k)]);
    texts.push_back(BadRowText(FKept.GetRecord(k)));
  }
  ReportPerhapsCommitted(numbers, texts, reason, transaction);
}

int64_t TOneByOneExecutor::CountKeptFound(const std::vector<int64_t>& kept) {
  if (!FInserts) return -1;
  return CountStoredRecords(FKept, kept, &FGiven, OnSession());
}

TCommitFate TOneByOneExecutor::DecideLost(const std::vector<int64_t>& kept, const std::exception& e,
                                          std::string& transaction) {
  // The transaction's id and whether its prepare was answered, as they
  // were when its commit was sent.
  const TCommitDecider::TLost lost{FXid, FXidPrepared, e.what()};
  transaction = FXid;
  FXid.clear();
  FXidPrepared = false;
  // The decision is asked of a session that lives: the lost one's place is
  // taken first. A table that lived in the lost session went with it:
  // whatever was committed is gone.
  if (!Reopen(e.what()) && !SessionTableLost().empty()) return TCommitFate::NotCommitted;
  return FDecider->Decide(OnSession(), lost, static_cast<int64_t>(kept.size()),
                          [&] { return CountKeptFound(kept); });
}

TOneByOneExecutor::TCurrent TOneByOneExecutor::WriteAgain(bool withCurrent, std::string& currentMessage,
                                                          const std::string& why, int lostCommits) {
  ForgetTransaction();
  BeginReport();
  FReportMessages.clear();
  const int64_t n = static_cast<int64_t>(FKeptRows.size());
  const int64_t current = withCurrent ? n - 1 : -1;
  TCurrent outcome = withCurrent ? TCurrent::Written : TCurrent::None;
  if (!FPlan.RunAgain) {
    // Their statements ran, and what the table's triggers wrote outside the
    // transaction stays: never again.
    const std::string message = FActive->SQL() + "\r\nNot written again after the server ended its transaction (the "
                                                 "table's triggers would fire again): " +
                                (why.empty() ? std::string("The server ended the transaction") : why);
    for (int64_t k = 0; k < n; ++k) {
      if (k == current) {
        outcome = TCurrent::Rejected;
        currentMessage = message;
      } else {
        RejectKept(k, message);
      }
    }
    return outcome;
  }
  std::vector<char> state(static_cast<size_t>(n), kToWrite);
  std::vector<int64_t> perhaps;
  std::string perhapsTransaction;
  bool limitReached = false;
  const std::string sql = FActive->SQL();

  auto reject = [&](int64_t k, const std::string& message) {
    state[static_cast<size_t>(k)] = kSettled;
    if (k == current) {
      outcome = TCurrent::Rejected;
      currentMessage = message;
    } else {
      RejectKept(k, message);
    }
  };
  // A row that waited for a lock in vain while the error limit leaves no
  // room: the rows after it would wait as well, and are not tried.
  auto noteLockWait = [&](const std::exception& e) {
    if (FailureOf(e).Waited && !MayRejectMore()) limitReached = true;
  };
  // Whether row k is to be written now.
  auto mayWrite = [&](int64_t k) {
    if (limitReached) {
      reject(k, "Not written: the error limit was reached");
      return false;
    }
    if (FConnectionLost) {
      reject(k, sql + "\r\nNot written: " + LostText());
      return false;
    }
    // The current row is written like the others: the rows rejected before
    // it are told after it, with the next failure or at the end of the
    // work, so the caller never takes it for rejected with them.
    return true;
  };
  // A statement of a session that was lost: its place is taken, and the
  // rows of the transaction are written again from the start.
  bool reopened = false;
  auto sessionLost = [&](const std::exception& e) {
    if (!FailureOf(e).SessionLost || reopened) return false;
    reopened = true;
    return Reopen(e.what());
  };

  // All of them in one new transaction.
  bool ended = false;
  for (bool again = true; again;) {
    again = false;
    ended = false;
    for (int64_t k = 0; k < n; ++k)
      if (state[static_cast<size_t>(k)] == kWritten) state[static_cast<size_t>(k)] = kToWrite;
    try {
      BeginOwn();
    } catch (const std::exception& e) {
      ended = true;
      again = sessionLost(e);
      continue;
    }
    for (int64_t k = 0; k < n && !ended; ++k) {
      if (state[static_cast<size_t>(k)] != kToWrite || !mayWrite(k)) continue;
      BindKept(k);
      try {
        ExecuteBound(false);
      } catch (const std::exception& e) {
        if (ServerInTransaction()) {
          reject(k, sql + "\r\n" + e.what());
          noteLockWait(e);
        } else {
          ended = true;
          again = sessionLost(e);
        }
        continue;
      }
      if (!ServerInTransaction()) {
        // Answered with no transaction open: it ran on its own and stays;
        // the rows before it went with the transaction.
        state[static_cast<size_t>(k)] = kSettled;
        ended = true;
        continue;
      }
      state[static_cast<size_t>(k)] = kWritten;
    }
  }
  if (!ended) {
    std::vector<int64_t> written;
    for (int64_t k = 0; k < n; ++k)
      if (state[static_cast<size_t>(k)] == kWritten) written.push_back(k);
    try {
      CommitOwn(false);
      for (int64_t k : written) NoteCommittedToSessionTable(FKeptRows[static_cast<size_t>(k)]);
      return outcome;
    } catch (const std::exception& e) {
      if (FailureOf(e).SessionLost) {
        std::string transaction;
        const TCommitFate fate = DecideLost(written, e, transaction);
        if (fate == TCommitFate::Committed) return outcome;
        if (fate == TCommitFate::Unknown) {
          if (current >= 0 && state[static_cast<size_t>(current)] == kWritten) outcome = TCurrent::PerhapsCommitted;
          ReportPerhaps(written, e.what(), transaction);
          return outcome;
        }
        // Not committed: written again, a few times at most.
        if (lostCommits + 1 < TCommitDecider::kLostCommitAttempts && !FConnectionLost) {
          const TCurrent again = WriteAgain(withCurrent, currentMessage, e.what(), lostCommits + 1);
          return again;
        }
      }
    }
  }
  ForgetTransaction();

  // Ended again: each in a transaction of its own. A row that meets a
  // conflict with what others wrote meanwhile (a deadlock, or a cluster's
  // certification) is not at fault: it is tried again a few times.
  for (int64_t k = 0; k < n; ++k) {
    if (state[static_cast<size_t>(k)] == kSettled) continue;
    state[static_cast<size_t>(k)] = kToWrite;
    if (!mayWrite(k)) continue;
    for (int attempt = 1;; ++attempt) {
      const bool lastAttempt = attempt >= kConflictAttempts;
      try {
        BeginOwn();
      } catch (const std::exception& e) {
        ForgetTransaction();
        if (!lastAttempt && sessionLost(e)) continue;
        reject(k, sql + "\r\n" + MessageOf(e));
        break;
      }
      BindKept(k);
      try {
        ExecuteBound(false);
      } catch (const std::exception& e) {
        // Its own failure, or one that ended its transaction: either way
        // the server's message is the row's.
        ForgetTransaction();
        if (!lastAttempt && (IsConflict(e) || sessionLost(e))) continue;
        reject(k, sql + "\r\n" + MessageOf(e));
        noteLockWait(e);
        break;
      }
      if (!ServerInTransaction()) {
        // It ran on its own, and stays.
        ForgetTransaction();
        state[static_cast<size_t>(k)] = kSettled;
        break;
      }
      try {
        CommitOwn(false);
        state[static_cast<size_t>(k)] = kSettled;
        NoteCommittedToSessionTable(FKeptRows[static_cast<size_t>(k)]);
      } catch (const std::exception& e) {
        if (FailureOf(e).SessionLost) {
          std::string transaction;
          const TCommitFate fate = DecideLost({k}, e, transaction);
          if (fate == TCommitFate::Committed) {
            state[static_cast<size_t>(k)] = kSettled;
          } else if (fate == TCommitFate::NotCommitted && !lastAttempt && !FConnectionLost) {
            continue;
          } else if (fate == TCommitFate::NotCommitted) {
            reject(k, "The row was not committed: " + MessageOf(e));
          } else {
            state[static_cast<size_t>(k)] = kPerhaps;
            perhaps.push_back(k);
            perhapsTransaction = transaction;
            if (k == current) outcome = TCurrent::PerhapsCommitted;
          }
        } else {
          ForgetTransaction();
          if (!lastAttempt && IsConflict(e)) continue;
          reject(k, "The row was not committed: " + MessageOf(e));
        }
      }
      break;
    }
  }
  ReportPerhaps(perhaps, "the answer to the commit of a row written again was lost", perhapsTransaction);
  return outcome;
}

TOneByOneExecutor::TCurrent TOneByOneExecutor::CommitKept(bool chain, bool withCurrent,
                                                          std::string& currentMessage) {
  // A transaction the server ended before this commit took its rows: the
  // commit would answer OK with nothing to commit.
  if (!ServerInTransaction()) return WriteAgain(withCurrent, currentMessage, "The server ended the transaction");
  try {
    CommitOwn(chain);
    for (int64_t number : FKeptRows) NoteCommittedToSessionTable(number);
    return withCurrent ? TCurrent::Written : TCurrent::None;
  } catch (const std::exception& e) {
    if (FailureOf(e).SessionLost) {
      // Sent, and the answer lost: as the server decides it.
      std::vector<int64_t> all;
      for (int64_t k = 0; k < static_cast<int64_t>(FKeptRows.size()); ++k) all.push_back(k);
      std::string transaction;
      const TCommitFate fate = DecideLost(all, e, transaction);
      if (fate == TCommitFate::Committed) return withCurrent ? TCurrent::Written : TCurrent::None;
      if (fate == TCommitFate::NotCommitted && !FConnectionLost)
        return WriteAgain(withCurrent, currentMessage, e.what(), 1);
      // Perhaps committed: neither written nor rejected.
      ReportPerhaps(all, e.what(), transaction);
      return withCurrent ? TCurrent::PerhapsCommitted : TCurrent::None;
    }
    // Refused: the rows are not in the table.
    return WriteAgain(withCurrent, currentMessage, std::string("The commit was refused: ") + e.what());
  }
}

void TOneByOneExecutor::WriteInOwnTransaction(int64_t row) {
  // The rows between two commits share a transaction, opened before the
  // first of them (the commit before opens it itself where the engine
  // can).
  try {
    if (FConnectionLost) throw Exception("Not written: " + LostText());
    if (!OwnOpen()) BeginOwn();
  } catch (const std::exception& e) {
    // A session lost between rows: its place is taken, and the row opens
    // the new session's transaction.
    bool begun = false;
    if (FailureOf(e).SessionLost && Reopen(e.what())) {
      try {
        BeginOwn();
        begun = true;
      } catch (const std::exception&) {
      }
    }
    if (!begun) {
      FKept.DropRecord();
      RaiseFor(FActive->SQL() + "\r\n" + e.what());
    }
  }
  bool failed = false;
  std::string failure;
  try {
    ExecuteBound(FCountUnmatched);
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();
    // The session was lost with the statement: the rows of its transaction
    // are undone, and go again, this one with them, on a new session.
    if (FailureOf(e).SessionLost) Reopen(failure);
  }
  const bool open = !failed || ServerInTransaction();
  if (failed && open) {
    // The row failed alone; the rows before it stay in the transaction.
    FKept.DropRecord();
    RaiseFor(FActive->SQL() + "\r\n" + failure);
  }
  std::string currentMessage;
  TCurrent outcome = TCurrent::Written;
  if (!failed && !ServerInTransaction()) {
    // Answered with no transaction open: the statement ran on its own and
    // stays; the rows before it went with the transaction. Rows of theirs
    // rejected now go with the next failure (the caller would reject this
    // row with them).
    FKept.DropRecord();
    WriteAgain(false, currentMessage, "The server ended the transaction");
    ClearKept();
    DeferReport();
    return;
  }
  FKeptRows.push_back(row);
  if (failed) {
    // The failure ended the transaction: its rows, this one too, are
    // written again.
    outcome = WriteAgain(true, currentMessage, failure);
    ClearKept();
  } else if ((row + 1) % FBatchSize == 0 || (WriteSetBytes() > 0 && FKeptBytes >= WriteSetBytes())) {
    // Every BatchSize rows, and before the cluster's write set grows too
    // large.
    outcome = CommitKept(true, true, currentMessage);
    ClearKept();
  }
  if (outcome == TCurrent::Rejected) RaiseFor(currentMessage);
  DeferReport();
}

void TOneByOneExecutor::WriteInCallersTransaction(int64_t row) {
  TUniConnection& conn = Conn();
  const std::string& sql = FActive->SQL();
  if (FCallersTransactionLost) {
    FKept.DropRecord();
    RaiseFor(sql + "\r\nNot written: the server ended the transaction the rows were written in (the caller's)");
  }
  bool failed = false;
  std::string failure;
  try {
    conn.ExecSQL("SAVEPOINT tabulon_row");
    ExecuteBound(FCountUnmatched);
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();
  }
  bool open = ServerInTransaction();
  if (open && failed) {
    // Only this row is undone.
    try {
      conn.ExecSQL("ROLLBACK TO SAVEPOINT tabulon_row");
    } catch (const std::exception&) {
    }
    FKept.DropRecord();
    RaiseFor(sql + "\r\n" + failure);
  }
  if (open) {
    try {
      conn.ExecSQL("RELEASE SAVEPOINT tabulon_row");
    } catch (const std::exception&) {
      // the row stays written in the transaction
    }
    open = ServerInTransaction();
  }
  if (open) {
    FKeptRows.push_back(row);
    return;
  }
  // The server ended the caller's transaction: the rows written in it are
  // undone, and no row is written outside it. The transaction stays the
  // caller's to end.
  FCallersTransactionLost = true;
  BeginReport();
  FReportMessages.clear();
  const std::string why =
      "The server ended the transaction the row was written in (the caller's)" + (failed ? ": " + failure : "");
  FKept.DropRecord();
  for (int64_t k = 0; k < static_cast<int64_t>(FKeptRows.size()); ++k) RejectKept(k, why);
  ClearKept();
  // A row answered with no transaction open ran on its own and stays.
  if (!failed) {
    DeferReport();
    return;
  }
  RaiseFor(sql + "\r\n" + why);
}

void TOneByOneExecutor::WriteAlone(int64_t row) {
  // Each statement stands on its own: a row the server took stays.
  if (FConnectionLost) {
    ClearKept();
    RaiseFor(FActive->SQL() + "\r\nNot written: " + LostText());
  }
  FKeptRows.assign(1, row);
  for (int attempt = 1;; ++attempt) {
    try {
      ExecuteBound(FCountUnmatched);
      NoteCommittedToSessionTable(row);
      break;
    } catch (const std::exception& e) {
      if (!FailureOf(e).SessionLost) {
        ClearKept();
        RaiseFor(FActive->SQL() + "\r\n" + e.what());
      }
      // Sent, and no answer: the server may have stored the row. Its place
      // is taken by a new session, which asks the server.
      std::string transaction;
      const TCommitFate fate = DecideLost({0}, e, transaction);
      if (fate == TCommitFate::Committed) {
        NoteCommittedToSessionTable(row);
        break;
      }
      if (fate == TCommitFate::Unknown) {
        ReportPerhaps({0}, std::string("the server's answer to the row's statement was lost: ") + e.what());
        break;
      }
      // Not stored: written again on the new session.
      if (FConnectionLost || attempt >= TCommitDecider::kLostCommitAttempts) {
        ClearKept();
        RaiseFor(FActive->SQL() + "\r\n" + (SessionTableLost().empty() ? std::string(e.what()) : LostText()));
      }
      BindKept(0);
    }
  }
  ClearKept();
}

void TOneByOneExecutor::Write(int64_t row) {
  FRowIndex = row;
  if (!FRowOpen) OpenRecord();
  FRowOpen = false;  // the open record is the current row's, the last one kept
  if (!SessionTableLost().empty()) {
    FKept.DropRecord();
    throw EWriterFailure(SessionTableLost() + ": nothing more is written.");
  }
  try {
    if (!FActive || !FActive->Connection()) {
      FKept.DropRecord();
      RaiseFor((FActive ? FActive->SQL() : std::string()) + "\r\nConnection is not defined");
    }
    switch (FMode) {
      case TMode::Own: WriteInOwnTransaction(row); break;
      case TMode::Callers: WriteInCallersTransaction(row); break;
      case TMode::Autocommit: WriteAlone(row); break;
    }
  } catch (const std::exception&) {
    if (row >= 0 && row <= 20 && !FDebugRowText.empty())
      TLog::GetLogger()->Error("In TUniDBWriter.Write, All Date: " + FDebugRowText);
    FDebugRowText.clear();
    throw;
  }
  FDebugRowText.clear();
}

void TOneByOneExecutor::AfterWork() {
  if (FRowOpen) {
    FKept.DropRecord();
    FRowOpen = false;
  }
  std::exception_ptr failure;
  if (FMode == TMode::Own && FActive && FActive->Connection() && !FConnectionLost) {
    std::string unused;
    try {
      if (OwnOpen()) CommitKept(false, false, unused);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  ClearKept();
  if (FPrepared && FQuery && FQuery->Prepared()) FQuery->UnPrepare();
  FPrepared = false;
  FXid.clear();
  ReleaseTwin();
  FDebugRowText.clear();
  if (failure) std::rethrow_exception(failure);
  DeferReport();
  // The table the rows went to went with the logon's session: the work
  // failed, and the rows it names go with the failure.
  if (!SessionTableLost().empty()) RaiseFor(SessionTableLost() + ".", true);
  if (!FDeferredRows.empty()) {
    std::string numbers;
    for (int64_t n : FDeferredRows) numbers += " " + IntToStr(ShownRowNumber(n));
    RaiseFor("Rows written again after the server ended their transaction were rejected, at index:" + numbers);
  }
}
