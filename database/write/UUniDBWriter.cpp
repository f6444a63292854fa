#include "UUniDBWriter.h"

#include <utility>

#include "UBatchOperateExecutor.h"
#include "UDBKind.h"
#include "ULoaderExecutor.h"
#include "ULoadType.h"
#include "ULog.h"
#include "UOneByOneExecutor.h"
#include "URowsRejected.h"
#include "UUniProvider.h"
#include "USimpleUpsertExecutor.h"
#include "USysUtils.h"
#include "UWriterFailure.h"
#include "UTableStruct.h"
#include "UValuesArrayExecutor.h"


TUniDBWriter::TUniDBWriter() : FSqlCreator(std::make_unique<TSqlCreator>()), FQuery(std::make_unique<TUniQuery>()) {}

TUniDBWriter::~TUniDBWriter() {
  FExecutor.reset();
  FDecider.End();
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
  FPendingValues.clear();
  FPendingGiven.clear();
  TUniConnection* c = Connection();
  if (!c) throw EWriterFailure("The database writer has no connection");
  // The executor's statement stays as it was prepared: the table is
  // emptied by a statement of its own. Nothing of this work was written
  // yet, so a transaction the executor opened holds nothing; it ends here,
  // as truncate would end it.
  if (c->InTransaction()) c->Commit();
  TUniQuery q(c);
  // What the table held, for the log: truncate does not say.
  int64_t held = -1;
  try {
    q.SetSQL("select count(*) from " + FSqlCreator->GetFullTableName());
    q.Open();
    if (!q.Eof()) held = StrToInt64Def(q.Fields(0).AsString(), -1);
    q.Close();
  } catch (const std::exception&) {
    held = -1;  // the emptying says what is wrong, if anything
  }
  auto tell = [&](int64_t removed) {
    if (removed < 0) return;
    if (!FNotice.empty()) FNotice += "\r\n";
    FNotice += "Replace: " + IntToStr(removed) + (removed == 1 ? " row" : " rows") + " that the table " +
               FSqlCreator->GetFullTableName() + " held before " + (removed == 1 ? "was" : "were") + " removed.";
  };
  try {
    q.SetSQL(FSqlCreator->GetTruncateSql());
    q.Execute();
    tell(held);
    return;
  } catch (const std::exception&) {
    // truncate may be refused (privilege, foreign keys): delete instead
  }
  try {
    q.SetSQL(FSqlCreator->GetDeleteSql());
    tell(c->ExecSQL(q.SQL()));
  } catch (const std::exception& e) {
    const std::string message = e.what();
    if (c->ProviderKind() == TDBKind::DBF && message.find("Cannot open file") != std::string::npos) return;
    throw EWriterFailure(q.SQL() + "\r\n" + message);
  }
}

void TUniDBWriter::TryPendingRow(int64_t row) {
  TUniConnection* c = Connection();
  if (!c || !c->Connected()) throw EWriterFailure("The database writer has no connection");
  // The row as one INSERT with its values as literals; a column the row
  // gives no value stays null.
  const TStatementTemplate t = FSqlCreator->MakeTemplate(FSqlCreator->GetInsertSql());
  std::string sql = t.Texts.empty() ? std::string() : t.Texts[0];
  for (size_t k = 0; k < t.Slots.size(); ++k) {
    const TStatementTemplate::TSlot& slot = t.Slots[k];
    const size_t col = static_cast<size_t>(slot.Column);
    std::string literal = "null";
    if (col < FPendingGiven.size() && FPendingGiven[col]) {
      const TColumnValue v = FSqlCreator->Converter().Convert(slot.Column, FPendingValues[col]);
      if (v.Kind != TColumnValueKind::Null) {
        literal.clear();
        FSqlCreator->AppendLiteral(literal, slot.Column, v);
        literal = slot.Prefix + literal + slot.Suffix;
      }
    }
    sql += literal;
    sql += t.Texts[k + 1];
  }
  const bool inside = c->InTransaction();
  const char* const savepoint = "tabulon_replace_try";
  std::string refusal;
  try {
    if (inside)
      c->ExecSQL(std::string("savepoint ") + savepoint);
    else
      c->StartTransaction();
  } catch (const std::exception& e) {
    throw EWriterFailure(std::string("The table could not be emptied for Replace: ") + e.what());
  }
  try {
    c->ExecSQL(sql);
  } catch (const EUniError& e) {
    switch (e.Kind()) {
      case TUniErrorKind::DuplicateKey:
        // A key another row holds: most likely a row about to be removed.
      case TUniErrorKind::LockWaitTimeout:
      case TUniErrorKind::Deadlock:
      case TUniErrorKind::WriteConflict:
      case TUniErrorKind::TransactionEnded:
        // Not the row's fault: its own write will tell.
        break;
      case TUniErrorKind::ConnectionLost:
        throw EWriterFailure(std::string("The table could not be emptied for Replace: ") + e.what());
      case TUniErrorKind::Other:
      case TUniErrorKind::UnknownTransaction:
      case TUniErrorKind::TransactionExists:
        refusal = e.what();
        break;
    }
  }
  try {
    if (inside)
      c->ExecSQL(std::string("rollback to savepoint ") + savepoint);
    else
      c->Rollback();
  } catch (const std::exception& e) {
    // A session that cannot undo its try cannot go on writing either.
    throw EWriterFailure(std::string("The table could not be emptied for Replace: ") + e.what());
  }
  if (refusal.empty()) return;
  // Refused: the table keeps its rows until a row is taken.
  const std::string message = FSqlCreator->GetInsertSql() + "\r\n" + refusal;
  if (!IsBatchWriter()) throw Exception(message);
  std::string text;
  std::vector<std::string> values(FPendingValues.size());
  for (size_t k = 0; k < values.size(); ++k)
    if (FPendingGiven[k]) values[k] = FPendingValues[k];
  TDBWriteExecutor::AppendBadRow(text, values);
  const int64_t shown = RowNumbering() ? RowNumbering()(row) : row;
  throw ERowsRejected("Write error at index:  " + IntToStr(shown), {row}, std::move(text),
                      "At: " + IntToStr(shown) + ", " + message);
}

void TUniDBWriter::EndEmptySource() {
  if (FEmptyPending) EmptyTable();
}

void TUniDBWriter::BeforeWork() {
  FRowIndex = 0;
  FCancelled = false;
  FEmptyPending = false;
  FNotice.clear();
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
    FExecutor->SetPerhapsCommittedReceiver(
        [this](const std::vector<int64_t>& rows, const std::vector<std::string>& texts, const std::string& reason,
               const std::string& transaction) { return TellPerhapsCommitted(rows, texts, reason, transaction); });
    FExecutor->SetNoticeOutput([this](const std::string& line, bool error) { Notice(line, error); });
    FExecutor->SetWaitCheck([this] { return WaitCheck() && WaitCheck()(); });
    FExecutor->SetRowNumbering([this](int64_t row) { return RowNumbering() ? RowNumbering()(row) : row; });
    FExecutor->SetCommitDecider(&FDecider);
    ConfigureExecutor(*FExecutor);
    FExecutor->BeforeWork();
  } catch (...) {
    // No work follows: what the hook changed is undone now.
    FExecutor.reset();
    FDecider.End();
    AfterWorkHook();
    throw;
  }
}

void TUniDBWriter::AfterWork() {
  int64_t perhaps = 0;
  std::string perhapsText;
  if (FExecutor) {
    try {
      FExecutor->AfterWork();
    } catch (...) {
      FExecutor.reset();
      FDecider.End();
      AfterWorkHook();
      throw;
    }
    perhaps = FExecutor->UntoldPerhapsCommittedRows();
    perhapsText = FExecutor->UntoldPerhapsCommittedText();
    FExecutor.reset();
  }
  FDecider.End();
  AfterWorkHook();
  // Rows whose outcome is unknown and that no one took are neither counted
  // as rejected nor reported as written: the work has not ended well, and
  // the failure names them.
  if (perhaps > 0)
    throw EWriterFailure(IntToStr(perhaps) + (perhaps == 1 ? " row was" : " rows were") +
                         " sent with a commit whose answer was lost, and whether they are in the table could not be "
                         "found out:\r\n" + perhapsText);
}

void TUniDBWriter::NewRow() {
  CheckExecutor().NewRow();
  if (FEmptyPending) {
    const size_t n = static_cast<size_t>(GetFieldCount());
    FPendingValues.assign(n, std::string());
    FPendingGiven.assign(n, 0);
  }
}

void TUniDBWriter::SetValue(int i, std::string_view value) {
  CheckExecutor().SetValue(FRowIndex, i, value);
  if (FEmptyPending && i >= 0 && static_cast<size_t>(i) < FPendingValues.size()) {
    FPendingValues[static_cast<size_t>(i)].assign(value.data(), value.size());
    FPendingGiven[static_cast<size_t>(i)] = 1;
  }
}

void TUniDBWriter::Write() {
  // The row is handed over even when the write fails: the next row gets the
  // next number.
  const int64_t row = FRowIndex++;
  TDBWriteExecutor& executor = CheckExecutor();
  if (FEmptyPending) {
    TryPendingRow(row);
    EmptyTable();
  }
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
  std::string notice = std::exchange(FNotice, std::string());
  const int64_t n = FExecutor ? FExecutor->TakeUnmatchedRowCount() : 0;
  if (n == 0) return notice;
  if (!notice.empty()) notice += "\r\n";
  return notice + IntToStr(n) + (n == 1 ? " row" : " rows") + " matched no row of the table " +
         FSqlCreator->GetFullTableName() + " by the update key and changed nothing.";
}

std::string TUniDBWriter::GetDescription() { return "To Table: " + FSqlCreator->GetFullTableName(); }
