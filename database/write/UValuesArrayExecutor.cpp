/*
 * Collects rows as literal text and sends them to the server as one statement per batch. NewRow
 * and SetValue fill the open row; Write turns it into text and appends that to FRows, while
 * FRowStarts, FNumbers and FRecords keep its offset, number and raw values at the same index. A
 * full batch, the packet limit, Flush or AfterWork triggers RunBatchSql, which falls back to
 * Replay when the statement fails. BeforeWork must come first, since it builds the templates and
 * resets the buffers.
 */
#include "UValuesArrayExecutor.h"

#include "ULog.h"
#include "URowsRejected.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

TValuesArrayExecutor::TValuesArrayExecutor() = default;
TValuesArrayExecutor::~TValuesArrayExecutor() = default;

void TValuesArrayExecutor::BeforeWork() {
  if (!FQuery || !FQuery->Connection()) throw Exception("TValuesArrayExecutor: no connection");
  ReadUseUnicode();
  FProviderName = LowerCase(FQuery->Connection()->ProviderName());
  FOracle = FProviderName == "oracle";
  FSqlCreator->Prepare();
  if (FOracle) {
    // "insert all", then per row its own "into" clause.
    FHead = "insert all";
    // The 12 characters dropped are "insert into ", so the creator's INSERT must begin with
    // exactly that; what follows, from the table name on, goes behind each row's own "into".
    FRowTemplate = FSqlCreator->MakeTemplate("\r\ninto " + FSqlCreator->GetInsertSql().substr(12));
    FTail = "\r\nselect 1 from dual";
  } else {
    FHead = FSqlCreator->GetInsertHead();
    FRowTemplate = FSqlCreator->MakeTemplate("\r\n " + FSqlCreator->GetInsertRowSql() + " ");
    FTail.clear();
  }
  const int n = FFieldNames ? FFieldNames->Count() : 0;
  ResetLiterals(n);
  FRecords.SetFieldCount(n);
  FRecords.Clear();
  FRows.clear();
  FRowStarts.clear();
  FNumbers.clear();
  FRowOpen = false;
  FBatchSize = 100;
}

void TValuesArrayExecutor::AfterWork() { Flush(); }

void TValuesArrayExecutor::NewRow() {
  // A row started and never written (a value failed) is dropped.
  ClearLiterals();
  FRowOpen = true;
}

void TValuesArrayExecutor::SetValue(int64_t row, int column, std::string_view value) {
  if (!FRowOpen) NewRow();
  SetLiteral(column, value, "TValuesArrayExecutor.SetValue");
}

std::string TValuesArrayExecutor::StatementText() const { return FHead + FRows + FTail; }

std::string TValuesArrayExecutor::RowStatementText(int64_t k) const {
  const size_t i = static_cast<size_t>(k);
  const size_t start = FRowStarts[i];
  const size_t separator = FOracle ? 0 : 1;
  // The next row's start lies one past the comma, so the separator is taken off: with 10-character
  // rows the starts are 0 and 11, and row 0 ends at 10.
  const size_t end = i + 1 < FRowStarts.size() ? FRowStarts[i + 1] - separator : FRows.size();
  const std::string row = FRows.substr(start, end - start);
  // Skips the line break that opens the row template, giving "insert into ...".
  if (FOracle) return "insert " + row.substr(2);
  return FHead + row;
}

void TValuesArrayExecutor::AddRow(int64_t row) {
  // Rows are separated by "," (Oracle: each is an "into" clause of its own).
  if (!FRows.empty() && !FOracle) FRows += ',';
  // Taken after the comma is appended, so that the offset points at the row's own text;
  // RowStatementText relies on this.
  FRowStarts.push_back(FRows.size());
  FRows += FRow;
  FNumbers.push_back(row);
  FRecords.NewRecord();
  for (size_t c = 0; c < FOpenValues.size(); ++c) FRecords.SetValue(static_cast<int>(c), FOpenValues[c]);
}

void TValuesArrayExecutor::Write(int64_t row) {
  FRowIndex = row;
  if (!FRowOpen) NewRow();
  FRowOpen = false;
  FRow.clear();
  AppendWithLiterals(FRow, FRowTemplate);
  const size_t limit = FPacketLimit > 0 ? static_cast<size_t>(FPacketLimit) : 0;
  if (limit > 0 && StatementSize(FRow.size()) > limit) {
    // Sent, the row would make the server drop the connection: it is
    // rejected alone.
    BeginReport();
    Reject(FOpenValues, row,
           "The row needs a statement of " + IntToStr(static_cast<int64_t>(StatementSize(FRow.size()))) +
               " bytes, more than the server takes (max_allowed_packet = " + IntToStr(FPacketLimit) +
               " bytes): it is not sent.");
    EndReport();
  }
  if (!FRows.empty() && limit > 0 && StatementSize(FRows.size() + (FOracle ? 0 : 1) + FRow.size()) > limit) {
    // The rows before this one go now; the row starts the next statement.
    try {
      RunBatchSql();
    } catch (...) {
      // The failure concerns the earlier rows, already cleared from the buffer. This row is kept
      // for the next statement before the exception travels on, or it would be lost.
      AddRow(row);
      throw;
    }
  }
  AddRow(row);
  if (FRecords.RecordCount() >= FBatchSize) RunBatchSql();
}

void TValuesArrayExecutor::Flush() {
  FRowOpen = false;
  if (FRecords.RecordCount() > 0) RunBatchSql();
}

void TValuesArrayExecutor::Execute(const std::string& sql) {
  TUniConnection* c = FQuery->Connection();
  if (!c) throw Exception("Connection is not defined");
  // Counted before the call, so refused statements count too.
  ++FStatements;
  c->ExecSQL(sql);
}

void TValuesArrayExecutor::RunBatchSql() {
  auto clear = [this] {
    FRows.clear();
    FRowStarts.clear();
    FNumbers.clear();
    FRecords.Clear();
  };
  BeginReport();
  try {
    Execute(StatementText());
  } catch (const std::exception& e) {
    // The statement changed nothing: its rows go again one by one.
    TLog::GetLogger()->Debug(std::string("TValuesArrayExecutor.RunBatchSql \r\n") + e.what());
    try {
      Replay();
    } catch (...) {
      clear();
      throw;
    }
  }
  // The buffer is emptied before EndReport, so that a rejection raised there cannot leave the rows
  // to be sent again.
  clear();
  EndReport();
}

void TValuesArrayExecutor::Replay() {
  for (int64_t k = 0; k < FRecords.RecordCount(); ++k) {
    const std::string sql = RowStatementText(k);
    try {
      Execute(sql);
    } catch (const std::exception& e) {
      // Caught per row, so one refusal does not stop the rows after it.
      Reject(FRecords.GetRecord(k), FNumbers[static_cast<size_t>(k)], sql + "\r\n" + e.what());
    }
  }
}

