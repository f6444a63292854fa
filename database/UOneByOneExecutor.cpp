#include "UOneByOneExecutor.h"

#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "ULog.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniQuery.h"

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
  // found means no row has the key.
  FNeedsKeyMatch = SameText(Trim(FSqlCreator->GetLoadType()), "update");
}

void TOneByOneExecutor::BeforeWorkWithSql(const std::string& sql) {
  if (!FQuery || !FQuery->Connection()) throw Exception("TOneByOneExecutor: no connection");
  TUniConnection& conn = *FQuery->Connection();
  FDebugRowText.clear();
  FNeedsKeyMatch = false;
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
  TUniParam* p = FParams[static_cast<size_t>(column)];
  if (!p) return;
  const TFieldType t = FParamTypes[static_cast<size_t>(column)];
  try {
    p->SetNull(0);
    p->SetDataType(t);
    if (IsDateTimeFieldType(t)) {
      FDebugRowText += FFieldNames->Strings(column) + "=>\"" + Trim(value) + "\"    ";
    }
    BindValue(*p, 0, column, t, value);
  } catch (const std::exception& e) {
    throw Exception("TOneByOneExecutor.SetValue " + FFieldNames->Strings(column) + "\r\n" + e.what());
  }
}

void TOneByOneExecutor::Write(int64_t row) {
  FRowIndex = row;
  FCommitted = FCommitFailed = false;
  try {
    FQuery->Execute();
    if (FNeedsKeyMatch && FQuery->RowsAffected() == 0) throw Exception("no row with this key");
    if (UseTransaction() && (row + 1) % FBatchSize == 0) {
      FCommitFailed = true;
      FQuery->Connection()->Commit();
      FCommitFailed = false;
      FCommitted = true;
      FQuery->Connection()->StartTransaction();
    }
  } catch (const std::exception& e) {
    if (row >= 0 && row <= 20 && !FDebugRowText.empty())
      TLog::GetLogger()->Error("In TUniDBWriter.Write, All Date: " + FDebugRowText);
    FDebugRowText.clear();
    throw Exception(FQuery->SQL() + "\r\n" + e.what());
  }
  FDebugRowText.clear();
}

void TOneByOneExecutor::AfterWork() {
  if (UseTransaction() && FQuery->Connection()->InTransaction()) FQuery->Connection()->Commit();
  if (FPrepared) FQuery->UnPrepare();
  FPrepared = false;
  FDebugRowText.clear();
}
