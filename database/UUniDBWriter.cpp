#include "UUniDBWriter.h"

#include "UAppConfig.h"
#include "UBatchOperateExecutor.h"
#include "UDBKind.h"
#include "ULoaderExecutor.h"
#include "ULoadType.h"
#include "ULog.h"
#include "UOneByOneExecutor.h"
#include "USimpleUpsertExecutor.h"
#include "USysUtils.h"
#include "UWriterFailure.h"
#include "UTableStruct.h"
#include "UValuesArrayExecutor.h"

TUniDBWriter::TUniDBWriter() : FSqlCreator(std::make_unique<TSqlCreator>()), FQuery(std::make_unique<TUniQuery>()) {}

TUniDBWriter::~TUniDBWriter() {
  FExecutor.reset();
  FQuery.reset();
}

void TUniDBWriter::SetConnection(TUniConnection* connection) { FQuery->SetConnection(connection); }

void TUniDBWriter::TableStructChanged() { FSqlCreator->SetTableStruct(TableStruct()); }

TDBWriteExecutor& TUniDBWriter::CheckExecutor() const {
  if (!FExecutor) throw Exception("The database writer has not begun its work");
  return *FExecutor;
}

std::unique_ptr<TDBWriteExecutor> TUniDBWriter::MakeExecutor() const {
  switch (FWriteMethod.value_or(TWriteMethod::OneByOne)) {
    case TWriteMethod::Loader:
      return std::make_unique<TLoaderExecutor>();
    case TWriteMethod::BatchOperate:
      return std::make_unique<TBatchOperateExecutor>();
    case TWriteMethod::ValuesArray:
      return std::make_unique<TValuesArrayExecutor>();
    case TWriteMethod::SimpleUpsert:
      return std::make_unique<TSimpleUpsertExecutor>();
    case TWriteMethod::OneByOne:
      break;
  }
  return std::make_unique<TOneByOneExecutor>();
}

void TUniDBWriter::EmptyTable() {
  FEmptyPending = false;
  TUniConnection* c = Connection();
  if (!c) throw EWriterFailure("The database writer has no connection");
  // The executor's statement stays as it was prepared: the table is
  // emptied by a statement of its own. Nothing of this work was written
  // yet, so a transaction the executor opened holds nothing; it ends here,
  // as truncate would end it.
  if (c->InTransaction()) c->Commit();
  TUniQuery q(c);
  try {
    q.SetSQL(FSqlCreator->GetTruncateSql());
    q.Execute();
    return;
  } catch (const std::exception&) {
    // truncate may be refused (privilege, foreign keys): delete instead
  }
  try {
    q.SetSQL(FSqlCreator->GetDeleteSql());
    q.Execute();
  } catch (const std::exception& e) {
    const std::string message = e.what();
    if (c->ProviderKind() == TDBKind::DBF && message.find("Cannot open file") != std::string::npos) return;
    throw EWriterFailure(q.SQL() + "\r\n" + message);
  }
}

void TUniDBWriter::EndEmptySource() {
  if (FEmptyPending) EmptyTable();
}

void TUniDBWriter::BeforeWork() {
  FRowIndex = 0;
  FCancelled = false;
  FEmptyPending = false;
  if (GetFieldNames().Empty()) throw Exception("FieldNames is not init.");
  BeforeWorkHook();
  if (FCancelled) return;
  // "Replace" empties the table when the first row is ready to be written
  // (or the source turns out empty), never before: a load that writes no
  // row leaves the table as it was.
  FEmptyPending = LoadTypeOf(GetLoadType()) == TLoadType::Replace;
  BeforeExecutorHook();
  try {
    if (!FForcedWriteMethod)
      ChooseWriteMethod();
    else
      FWriteMethod = FForcedWriteMethod;
    FExecutor = MakeExecutor();
    FExecutor->SetSqlCreator(FSqlCreator.get());
    FExecutor->SetFieldNames(&GetFieldNames());
    FExecutor->SetConnection(FQuery.get());
    // The executor asks through the writer, whose hooks the run sets and
    // clears item by item: an executor that outlives the run (a stopped
    // run ends without AfterWork) asks no run that is gone.
    FExecutor->SetErrorAllowance([this]() -> int64_t { return ErrorAllowance() ? ErrorAllowance()() : -1; });
    FExecutor->SetNoticeOutput([this](const std::string& line, bool error) {
      if (NoticeOutput())
        NoticeOutput()(line, error);
      else if (error)
        TLog::GetLogger()->Error(line);
      else
        TLog::GetLogger()->Info(line);
    });
    FExecutor->SetWaitCheck([this] { return WaitCheck() && WaitCheck()(); });
    ConfigureExecutor(*FExecutor);
    FExecutor->BeforeWork();
  } catch (...) {
    // No work follows: what the hook changed is undone now.
    FExecutor.reset();
    AfterWorkHook();
    throw;
  }
}

void TUniDBWriter::AfterWork() {
  int64_t perhaps = 0;
  if (FExecutor) {
    try {
      FExecutor->AfterWork();
    } catch (...) {
      FExecutor.reset();
      AfterWorkHook();
      throw;
    }
    perhaps = FExecutor->PerhapsCommittedRows();
    FExecutor.reset();
  }
  AfterWorkHook();
  // Rows whose outcome is unknown are neither counted as rejected nor
  // reported as written: the work has not ended well.
  if (perhaps > 0)
    throw EWriterFailure(IntToStr(perhaps) + (perhaps == 1 ? " row was" : " rows were") +
                         " sent with a commit whose answer was lost, and whether they are in the table could not be "
                         "found out: see the \"Perhaps committed\" lines of the log.");
}

int TUniDBWriter::WriteSessions() const {
  if (FWriteSessions > 0) return FWriteSessions;
  const int n = StrToIntDef(Trim(ReadAppConfig(AppConfigKeys::WriteSessions)), 3);
  return n < 1 ? 1 : n > 16 ? 16 : n;
}

void TUniDBWriter::NewRow() { CheckExecutor().NewRow(); }

void TUniDBWriter::SetValue(int i, std::string_view value) { CheckExecutor().SetValue(FRowIndex, i, value); }

void TUniDBWriter::Write() {
  // The row is handed over even when the write fails: the next row gets the
  // next number.
  const int64_t row = FRowIndex++;
  TDBWriteExecutor& executor = CheckExecutor();
  if (FEmptyPending) EmptyTable();
  executor.Write(row);
}

void TUniDBWriter::FlushBatch() {
  CheckExecutor().Flush();
  FRowIndex = 0;
}

bool TUniDBWriter::IsBatchWriter() {
  return FWriteMethod != TWriteMethod::OneByOne && FWriteMethod != TWriteMethod::SimpleUpsert;
}

std::string TUniDBWriter::TakeNotice() {
  const int64_t n = FExecutor ? FExecutor->TakeUnmatchedRowCount() : 0;
  if (n == 0) return {};
  return IntToStr(n) + (n == 1 ? " row" : " rows") + " matched no row of the table " +
         FSqlCreator->GetFullTableName() + " by the update key and changed nothing.";
}

std::string TUniDBWriter::GetDescription() { return "To Table: " + FSqlCreator->GetFullTableName(); }
