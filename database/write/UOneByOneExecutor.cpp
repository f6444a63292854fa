#include "UOneByOneExecutor.h"

#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "ULoadType.h"
#include "ULog.h"
#include "URowsRejected.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniProvider.h"
#include "UUniParam.h"
#include "UUniQuery.h"
#include "UDestTableInfo.h"

namespace {

// A deadlock, or a conflict a cluster found at certification, and a row
// changed since it was read: what others wrote meanwhile, not the row's own
// fault. A row that meets one alone is tried again, up to
// kConflictAttempts times in all.
bool IsConflict(const std::exception& e) {
  const TUniErrorKind kind = UniErrorKindOf(e);
  return kind == TUniErrorKind::Deadlock || kind == TUniErrorKind::WriteConflict;
}
constexpr int kConflictAttempts = 4;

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
TOneByOneExecutor::~TOneByOneExecutor() = default;

TDBWriteExecutor& TOneByOneExecutor::SetConnection(TUniQuery* query) {
  TDBWriteExecutor::SetConnection(query);
  FDialect = query && query->Connection() ? TDBObjectFactory::CreateDBHelper(query->Connection()->ProviderName())
                                          : nullptr;
  return *this;
}

TUniConnection& TOneByOneExecutor::Conn() const {
  if (!FQuery || !FQuery->Connection()) throw Exception("Connection is not defined");
  return *FQuery->Connection();
}

void TOneByOneExecutor::BeforeWork() {
  BeforeWorkWithSql(FSqlCreator->GetSql());
  // The connection counts the rows an UPDATE found, changed or not: none
  // found means no row has the key. Such a row is no error (an update
  // changes the rows that exist); it is counted for the log.
  FCountUnmatched = LoadTypeOf(Trim(FSqlCreator->GetLoadType())) == TLoadType::Update;
}

void TOneByOneExecutor::BeforeWorkWithSql(const std::string& sql) {
  if (!FQuery || !FQuery->Connection()) throw Exception("TOneByOneExecutor: no connection");
  TUniConnection& conn = *FQuery->Connection();
  FDebugRowText.clear();
  FCountUnmatched = false;
  FUnmatchedRowCount = 0;
  FProviderName = LowerCase(conn.ProviderName());
  FBatchSize = FDialect ? FDialect->GetCommitCount() : 1000;
  if (FBatchSize < 1) FBatchSize = 1;
  NoteWriteSetLimits(FBatchSize, 0);
  FBatchSize = static_cast<int>(WriteSetRows(FBatchSize));
  FKeptBytes = 0;
  ReadUseUnicode();
  FQuery->Options().QueryRecCount = false;
  // A transaction open now is the caller's: its rows and its end are the
  // caller's business.
  // A table that cannot undo keeps every row the server took: no
  // transaction of the executor's would undo them.
  const bool undoable = !FDestTable || !FDestTable->Known || FDestTable->Transactional;
  const bool useTransaction = (!FDialect || FDialect->UseTransaction()) && undoable;
  FMode = !useTransaction ? TMode::Autocommit : conn.InTransaction() ? TMode::Callers : TMode::Own;
  FConnectionLost = false;
  FCallersTransactionLost = false;
  if (FQuery->Prepared()) FQuery->UnPrepare();
  FQuery->SetSQL(sql);
  FPrepared = !FSqlCreator->HasLobColumns();
  if (FPrepared) FQuery->Prepare();
  if (FMode == TMode::Own) conn.StartTransaction();
  const int n = FFieldNames ? FFieldNames->Count() : 0;
  FColumns = n;
  FParams.assign(static_cast<size_t>(n), nullptr);
  FParamTypes.assign(static_cast<size_t>(n), TFieldType::ftUnknown);
  for (int i = 0; i < n; ++i) {
    // A column whose parameter the statement does not use (the key of an
    // UPDATE always is used; nothing else is left out) has no parameter.
    FParams[static_cast<size_t>(i)] = FQuery->Params().FindParam(FSqlCreator->GetParamName(i));
    FParamTypes[static_cast<size_t>(i)] = FSqlCreator->GetColumnFieldType(i);
  }
  FKept.SetFieldCount(n);
  ClearKept();
  FReportMessages.clear();
  FReportedMessages.clear();
  FDeferredRows.clear();
  FDeferredText.clear();
  FDeferredErrors.clear();
  FDeferredMessages.clear();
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
    const std::vector<TUniParam*>& positions = FQuery->ParamPositions();
    int64_t bytes = 0;
    for (const TUniParam* p : positions) bytes += BoundBytes(*p, 0);
    CheckRowFitsPacket(bytes, static_cast<int64_t>(positions.size()));
  }
  FQuery->Execute();
  if (countUnmatched && FQuery->RowsAffected() == 0) ++FUnmatchedRowCount;
}

bool TOneByOneExecutor::ServerInTransaction() const {
  try {
    return Conn().ServerInTransaction();
  } catch (const std::exception&) {
    return false;
  }
}

bool TOneByOneExecutor::ConnectionGone(const std::exception& e) const {
  if (UniErrorKindOf(e) == TUniErrorKind::ConnectionLost) return true;
  if (FProviderName != "mysql") return false;
  // Whatever the error, a session that no longer answers lost the answer.
  try {
    Conn().ExecSQL("DO 0");
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

void TOneByOneExecutor::ForgetTransaction() {
  // Whatever the server still holds of the transaction goes, so that the
  // rows taken as undone are undone; a connection that is gone refuses
  // it, and its next statement reports that.
  try {
    Conn().Rollback();
  } catch (const std::exception&) {
  }
}

void TOneByOneExecutor::RejectKept(int64_t k, const std::string& message) {
  Reject(FKept.GetRecord(k), FKeptRows[static_cast<size_t>(k)], message);
  FReportMessages.push_back(message);
}

void TOneByOneExecutor::RaiseFor(const std::string& message) {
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
  if (rows.empty()) throw Exception(message);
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

void TOneByOneExecutor::ReportPerhaps(const std::vector<int64_t>& kept, const std::string& reason) {
  if (kept.empty()) return;
  std::vector<int64_t> numbers;
  std::vector<std::string> texts;
  for (int64_t k : kept) {
    numbers.push_back(FKeptRows[static_cast<size_t>(k)]);
    texts.push_back(BadRowText(FKept.GetRecord(k)));
  }
  ReportPerhapsCommitted(numbers, texts, reason);
}

TOneByOneExecutor::TCurrent TOneByOneExecutor::WriteAgain(bool withCurrent, std::string& currentMessage,
                                                          const std::string& why) {
  TUniConnection& conn = Conn();
  ForgetTransaction();
  BeginReport();
  FReportMessages.clear();
  const int64_t n = static_cast<int64_t>(FKeptRows.size());
  const int64_t current = withCurrent ? n - 1 : -1;
  TCurrent outcome = withCurrent ? TCurrent::Written : TCurrent::None;
  if (!FPlan.RunAgain) {
    // Their statements ran, and what the table's triggers wrote outside the
    // transaction stays: never again.
    const std::string message = FQuery->SQL() + "\r\nNot written again after the server ended its transaction (the "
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
  bool limitReached = false;
  const std::string sql = FQuery->SQL();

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
    if (UniErrorKindOf(e) == TUniErrorKind::LockWaitTimeout && !MayRejectMore()) limitReached = true;
  };
  // Whether row k is to be written now.
  auto mayWrite = [&](int64_t k) {
    if (limitReached) {
      reject(k, "Not written: the error limit was reached");
      return false;
    }
    // The current row is written like the others: the rows rejected before
    // it are told after it, with the next failure or at the end of the
    // work, so the caller never takes it for rejected with them.
    return true;
  };

  // All of them in one new transaction.
  bool ended = false;
  try {
    conn.StartTransaction();
  } catch (const std::exception&) {
    ended = true;
  }
  for (int64_t k = 0; k < n && !ended; ++k) {
    if (!mayWrite(k)) continue;
    BindKept(k);
    try {
      ExecuteBound(false);
    } catch (const std::exception& e) {
      if (ServerInTransaction()) {
        reject(k, sql + "\r\n" + e.what());
        noteLockWait(e);
      } else {
        ended = true;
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
  if (!ended) {
    try {
      conn.Commit();
      return outcome;
    } catch (const std::exception& e) {
      if (ConnectionGone(e)) {
        ForgetTransaction();
        for (int64_t k = 0; k < n; ++k)
          if (state[static_cast<size_t>(k)] == kWritten) perhaps.push_back(k);
        if (current >= 0 && state[static_cast<size_t>(current)] == kWritten) outcome = TCurrent::PerhapsCommitted;
        ReportPerhaps(perhaps, e.what());
        return outcome;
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
        conn.StartTransaction();
      } catch (const std::exception& e) {
        ForgetTransaction();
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
        if (!lastAttempt && IsConflict(e)) continue;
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
        conn.Commit();
        state[static_cast<size_t>(k)] = kSettled;
      } catch (const std::exception& e) {
        ForgetTransaction();
        if (ConnectionGone(e)) {
          state[static_cast<size_t>(k)] = kPerhaps;
          perhaps.push_back(k);
          if (k == current) outcome = TCurrent::PerhapsCommitted;
        } else if (!lastAttempt && IsConflict(e)) {
          continue;
        } else {
          reject(k, "The row was not committed: " + MessageOf(e));
        }
      }
      break;
    }
  }
  ReportPerhaps(perhaps, "the answer to the commit of a row written again was lost");
  return outcome;
}

TOneByOneExecutor::TCurrent TOneByOneExecutor::CommitKept(bool chain, bool withCurrent,
                                                          std::string& currentMessage) {
  TUniConnection& conn = Conn();
  // A transaction the server ended before this commit took its rows: the
  // commit would answer OK with nothing to commit.
  if (!ServerInTransaction()) return WriteAgain(withCurrent, currentMessage, "The server ended the transaction");
  try {
    if (chain)
      conn.CommitAndChain();
    else
      conn.Commit();
    return withCurrent ? TCurrent::Written : TCurrent::None;
  } catch (const std::exception& e) {
    if (ConnectionGone(e)) {
      // Sent, and perhaps committed: neither written nor rejected.
      ForgetTransaction();
      std::vector<int64_t> all;
      for (int64_t k = 0; k < static_cast<int64_t>(FKeptRows.size()); ++k) all.push_back(k);
      ReportPerhaps(all, e.what());
      return withCurrent ? TCurrent::PerhapsCommitted : TCurrent::None;
    }
    // Refused: the rows are not in the table.
    return WriteAgain(withCurrent, currentMessage, std::string("The commit was refused: ") + e.what());
  }
}

void TOneByOneExecutor::WriteInOwnTransaction(int64_t row) {
  TUniConnection& conn = Conn();
  const std::string* sql = &FQuery->SQL();
  // The rows between two commits share a transaction, opened before the
  // first of them (the commit before opens it itself where the engine
  // can).
  try {
    if (!conn.InTransaction()) conn.StartTransaction();
  } catch (const std::exception& e) {
    FKept.DropRecord();
    RaiseFor(*sql + "\r\n" + e.what());
  }
  bool failed = false;
  std::string failure;
  try {
    ExecuteBound(FCountUnmatched);
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();
  }
  const bool open = ServerInTransaction();
  if (failed && open) {
    // The row failed alone; the rows before it stay in the transaction.
    FKept.DropRecord();
    RaiseFor(*sql + "\r\n" + failure);
  }
  std::string currentMessage;
  TCurrent outcome = TCurrent::Written;
  if (!open && !failed) {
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
  const std::string& sql = FQuery->SQL();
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

void TOneByOneExecutor::Write(int64_t row) {
  FRowIndex = row;
  if (!FRowOpen) OpenRecord();
  FRowOpen = false;  // the open record is the current row's, the last one kept
  try {
    if (!FQuery->Connection()) {
      FKept.DropRecord();
      RaiseFor(FQuery->SQL() + "\r\nConnection is not defined");
    }
    switch (FMode) {
      case TMode::Own: WriteInOwnTransaction(row); break;
      case TMode::Callers: WriteInCallersTransaction(row); break;
      case TMode::Autocommit:
        try {
          ExecuteBound(FCountUnmatched);
        } catch (const std::exception& e) {
          // The first statement that loses the connection may have run;
          // those after it never reach the server.
          if (UniErrorKindOf(e) == TUniErrorKind::ConnectionLost && !FConnectionLost) {
            FConnectionLost = true;
            SettleLostStatement(row, e);
            ClearKept();
            break;
          }
          ClearKept();
          RaiseFor(FQuery->SQL() + "\r\n" + e.what());
        }
        ClearKept();
        break;
    }
  } catch (const std::exception&) {
    if (row >= 0 && row <= 20 && !FDebugRowText.empty())
      TLog::GetLogger()->Error("In TUniDBWriter.Write, All Date: " + FDebugRowText);
    FDebugRowText.clear();
    throw;
  }
  FDebugRowText.clear();
}

void TOneByOneExecutor::SettleLostStatement(int64_t row, const std::exception& e) {
  // Sent, and no answer: the server may have stored the row.
  FKeptRows.assign(1, row);
  const std::vector<int>& key = FDecider->LookupKey();
  const bool inserts = !FCountUnmatched && !key.empty();
  const TCommitFate fate = FDecider->Decide(
      [this](const std::function<TSessionStep(TUniConnection&)>& command) {
        try {
          return command(Conn());
        } catch (const std::exception& failure) {
          return TSessionStep::FromException(failure);
        }
      },
      {std::string(), false, e.what()}, 1, [&]() -> int64_t {
        // An insert's key, bound at position 0, tells whether the row is
        // there.
        if (!inserts) return -1;
        std::vector<TUniParam*> values;
        for (int c : key) {
          TUniParam* p = FParams[static_cast<size_t>(c)];
          if (!p) return -1;
          values.push_back(p);
        }
        return FDecider->CountStored(
            [this](const std::function<TSessionStep(TUniConnection&)>& command) {
              try {
                return command(Conn());
              } catch (const std::exception& failure) {
                return TSessionStep::FromException(failure);
              }
            },
            values, 0, 1);
      });
  if (fate == TCommitFate::Committed) return;
  if (fate == TCommitFate::NotCommitted) RaiseFor(FQuery->SQL() + "\r\n" + e.what());
  ReportPerhaps({0}, std::string("the server's answer to the row's statement was lost: ") + e.what());
}

void TOneByOneExecutor::AfterWork() {
  if (FRowOpen) {
    FKept.DropRecord();
    FRowOpen = false;
  }
  std::exception_ptr failure;
  TUniConnection* conn = FQuery->Connection();
  if (FMode == TMode::Own && conn && conn->InTransaction()) {
    std::string unused;
    try {
      CommitKept(false, false, unused);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  ClearKept();
  if (FPrepared) FQuery->UnPrepare();
  FPrepared = false;
  FDebugRowText.clear();
  if (failure) std::rethrow_exception(failure);
  DeferReport();
  if (!FDeferredRows.empty()) {
    std::string numbers;
    for (int64_t n : FDeferredRows) numbers += " " + IntToStr(ShownRowNumber(n));
    RaiseFor("Rows written again after the server ended their transaction were rejected, at index:" + numbers);
  }
}
