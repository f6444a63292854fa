#include "UOneByOneExecutor.h"

#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "ULog.h"
#include "URowsRejected.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniProvider.h"
#include "UUniParam.h"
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
  FPendingRows.clear();
  FUndoneText.clear();
  FUndoneRows.clear();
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

void TOneByOneExecutor::LoseTransaction() {
  FUndoneRows.swap(FPendingRows);
  FPendingRows.clear();
  FUndoneText.swap(FPendingText);
  FPendingText.clear();
  // Whatever the server still holds of the transaction goes, so that the
  // rows counted as undone are undone; a connection that is gone refuses
  // it, and its next statement reports that.
  try {
    FQuery->Connection()->Rollback();
  } catch (const std::exception&) {
  }
}

void TOneByOneExecutor::Write(int64_t row) {
  FRowIndex = row;
  FUndoneRows.clear();
  FUndoneText.clear();
  try {
    if (!FQuery->Connection()) throw Exception("Connection is not defined");
    TUniConnection& conn = *FQuery->Connection();
    // The rows between two commits share a transaction, opened before the
    // first of them (the commit before opens it itself where the engine
    // can).
    if (FPacketLimit > 0) {
      // A statement larger than the server takes would lose the
      // connection, and every row after it.
      const std::vector<TUniParam*>& positions = FQuery->ParamPositions();
      int64_t bytes = 0;
      for (const TUniParam* p : positions) bytes += BoundBytes(*p, 0);
      CheckRowFitsPacket(bytes, static_cast<int64_t>(positions.size()));
    }
    if (UseTransaction() && !conn.InTransaction()) conn.StartTransaction();
    try {
      FQuery->Execute();
    } catch (const EUniError& e) {
      if (UseTransaction() && IsTransactionLostError(e.ErrorCode())) LoseTransaction();
      throw;
    }
    if (FCountUnmatched && FQuery->RowsAffected() == 0) ++FUnmatchedRowCount;
    if (UseTransaction() && (row + 1) % FBatchSize == 0) {
      try {
        conn.CommitAndChain();
      } catch (const std::exception&) {
        // The rows before this one are undone; this one is the caller's.
        LoseTransaction();
        throw;
      }
      FPendingText.clear();
      FPendingRows.clear();
    } else if (UseTransaction()) {
      FPendingText += FRowText;
      FPendingText += "\r\n";
      FPendingRows.push_back(row);
    }
  } catch (const std::exception& e) {
    FRowText.clear();
    if (row >= 0 && row <= 20 && !FDebugRowText.empty())
      TLog::GetLogger()->Error("In TUniDBWriter.Write, All Date: " + FDebugRowText);
    FDebugRowText.clear();
    const std::string message = FQuery->SQL() + "\r\n" + e.what();
    if (!FUndoneRows.empty())
      throw ERowsRejected(message, std::move(FUndoneRows), std::move(FUndoneText), std::string());
    throw Exception(message);
  }
  FRowText.clear();
  FDebugRowText.clear();
}

void TOneByOneExecutor::AfterWork() {
  TUniConnection* conn = FQuery->Connection();
  if (UseTransaction() && conn && conn->InTransaction()) {
    try {
      conn->Commit();
    } catch (const std::exception& e) {
      LoseTransaction();
      std::vector<int64_t> rows = std::move(FUndoneRows);
      std::string text = std::move(FUndoneText);
      FUndoneRows.clear();
      FUndoneText.clear();
      throw ERowsRejected(e.what(), std::move(rows), std::move(text), std::string());
    }
  }
  FPendingText.clear();
  FPendingRows.clear();
  if (FPrepared) FQuery->UnPrepare();
  FPrepared = false;
  FDebugRowText.clear();
}
