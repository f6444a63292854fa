#include "UOneByOneExecutor.h"

#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "ULog.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniProvider.h"
#include "UUniQuery.h"

namespace {

// Errors after which the server holds nothing of the open transaction: a
// deadlock victim (1213), a lock wait timeout (1205, rolled back here so
// that the same holds), a connection gone (2006) or lost (2013).
bool IsTransactionLostError(int code) { return code == 1213 || code == 1205 || code == 2006 || code == 2013; }

// One value in the rejected-rows file's form, after a "," unless it is the
// first of its row.
void AppendBadValue(std::string& row, std::string_view value) {
  if (!row.empty()) row += ',';
  row += '"';
  for (char c : value) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

}  // namespace

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

TDBWriteExecutor& TOneByOneExecutor::SetConnection(TUniQuery* query) {
  TDBWriteExecutor::SetConnection(query);
  FDialect = query && query->Connection() ? TDBObjectFactory::CreateDBHelper(query->Connection()->ProviderName())
                                          : nullptr;
  return *this;
}

void TOneByOneExecutor::BeforeWork() {
  BeforeWorkWithSql(FSqlCreator->GetSql());
  // The connection counts the rows an UPDATE found, changed or not: none
  // found means no row has the key. Such a row is no error (an update
  // changes the rows that exist); it is counted for the log.
  FCountUnmatched = SameText(Trim(FSqlCreator->GetLoadType()), "update");
}

void TOneByOneExecutor::BeforeWorkWithSql(const std::string& sql) {
  if (!FQuery || !FQuery->Connection()) throw Exception("TOneByOneExecutor: no connection");
  TUniConnection& conn = *FQuery->Connection();
  FDebugRowText.clear();
  FCountUnmatched = false;
  FUnmatchedRowCount = 0;
  FRowText.clear();
  FPendingText.clear();
  FPendingRows = 0;
  FErrorRowCount = 0;
  FBadRowsText.clear();
  FProviderName = LowerCase(conn.ProviderName());
  FBatchSize = FDialect ? FDialect->GetCommitCount() : 1000;
  ReadUseUnicode();
  FQuery->Options().QueryRecCount = false;
  if (UseTransaction() && conn.TransactionCount() == 1 && conn.InTransaction()) conn.Rollback();
  if (FQuery->Prepared()) FQuery->UnPrepare();
  FQuery->SetSQL(sql);
  FPrepared = !FSqlCreator->HasLobColumns();
  if (FPrepared) FQuery->Prepare();
  if (UseTransaction()) conn.StartTransaction();
  const int n = FFieldNames ? FFieldNames->Count() : 0;
  FParams.assign(static_cast<size_t>(n), nullptr);
  FParamTypes.assign(static_cast<size_t>(n), TFieldType::ftUnknown);
  for (int i = 0; i < n; ++i) {
    // A column whose parameter the statement does not use (the key of an
    // UPDATE always is used; nothing else is left out) has no parameter.
    FParams[static_cast<size_t>(i)] = FQuery->Params().FindParam(FSqlCreator->GetParamName(i));
    FParamTypes[static_cast<size_t>(i)] = FSqlCreator->GetColumnFieldType(i);
  }
}

void TOneByOneExecutor::SetValue(int64_t row, int column, std::string_view value) {
  if (column < 0 || static_cast<size_t>(column) >= FParams.size())
    throw Exception("TOneByOneExecutor.SetValue: no column " + IntToStr(column));
  AppendBadValue(FRowText, value);
  TUniParam* p = FParams[static_cast<size_t>(column)];
  if (!p) return;
  const TFieldType t = FParamTypes[static_cast<size_t>(column)];
  try {
    p->SetNull(0);
    p->SetDataType(t);
    if (IsDateTimeFieldType(t)) {
      FDebugRowText += FFieldNames->Strings(column) + "=>\"" + Trim(value) + "\"    ";
    }
    BindValue(*p, 0, column, value);
  } catch (const std::exception& e) {
    throw Exception("TOneByOneExecutor.SetValue " + FFieldNames->Strings(column) + "\r\n" + e.what());
  }
}

void TOneByOneExecutor::NewRow() {
  FRowText.clear();
  // A column the row gives no value is null, never the value of the row
  // before.
  for (TUniParam* p : FParams)
    if (p) p->SetNull(0);
}

void TOneByOneExecutor::LoseTransaction(bool restart) {
  FTransactionLost = true;
  FErrorRowCount = FPendingRows;
  FBadRowsText.swap(FPendingText);
  FPendingText.clear();
  FPendingRows = 0;
  TUniConnection& conn = *FQuery->Connection();
  // Whatever the server still holds of the transaction goes, so that the
  // rows counted as undone are undone; a connection that is gone refuses
  // both steps, and its next statement reports that.
  try {
    conn.Rollback();
  } catch (const std::exception&) {
  }
  if (!restart) return;
  try {
    conn.StartTransaction();
  } catch (const std::exception&) {
  }
}

void TOneByOneExecutor::Write(int64_t row) {
  FRowIndex = row;
  FCommitted = FCommitFailed = FTransactionLost = false;
  FErrorRowCount = 0;
  FBadRowsText.clear();
  try {
    try {
      FQuery->Execute();
    } catch (const EUniError& e) {
      if (UseTransaction() && IsTransactionLostError(e.ErrorCode())) LoseTransaction(true);
      throw;
    }
    if (FCountUnmatched && FQuery->RowsAffected() == 0) ++FUnmatchedRowCount;
    if (UseTransaction() && (row + 1) % FBatchSize == 0) {
      // The commit opens the next transaction itself where the engine can;
      // elsewhere it is opened here, and failing to open it leaves the
      // committed rows committed.
      FCommitFailed = true;
      bool chained = false;
      try {
        TUniConnection& conn = *FQuery->Connection();
        if (conn.InTransaction())
          chained = conn.CommitAndChain();
        else
          conn.Commit();  // the transaction could not be opened again: rows went in alone
      } catch (const std::exception&) {
        LoseTransaction(true);
        throw;
      }
      FCommitFailed = false;
      FCommitted = true;
      FPendingText.clear();
      FPendingRows = 0;
      if (!chained) FQuery->Connection()->StartTransaction();
    } else if (UseTransaction()) {
      FPendingText += FRowText;
      FPendingText += "\r\n";
      ++FPendingRows;
    }
  } catch (const std::exception& e) {
    FRowText.clear();
    if (row >= 0 && row <= 20 && !FDebugRowText.empty())
      TLog::GetLogger()->Error("In TUniDBWriter.Write, All Date: " + FDebugRowText);
    FDebugRowText.clear();
    throw Exception(FQuery->SQL() + "\r\n" + e.what());
  }
  FRowText.clear();
  FDebugRowText.clear();
}

void TOneByOneExecutor::AfterWork() {
  FErrorRowCount = 0;
  FBadRowsText.clear();
  if (UseTransaction() && FQuery->Connection()->InTransaction()) {
    try {
      FQuery->Connection()->Commit();
    } catch (const std::exception&) {
      LoseTransaction(false);
      throw;
    }
  }
  FPendingText.clear();
  FPendingRows = 0;
  if (FPrepared) FQuery->UnPrepare();
  FPrepared = false;
  FDebugRowText.clear();
}
