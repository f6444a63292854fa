#include "ULoaderExecutor.h"

#include <charconv>

#include "ULog.h"
#include "URowReplay.h"
#include "URowsRejected.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniConnection.h"

TLoaderExecutor::TLoaderExecutor() = default;

TLoaderExecutor::~TLoaderExecutor() {
  // Portions that run end as they end (each commits only when it is
  // whole); rows collected after them are not written.
  try {
    while (FLoader.PortionRunning()) {
      const TUniLoader::TPortionResult r = FLoader.WaitPortion();
      if (!r.Committed)
        TLog::GetLogger()->Error(IntToStr(r.Sent) + " rows loaded were not written: " + r.Why);
    }
  } catch (const std::exception& e) {
    TLog::GetLogger()->Error(std::string("The rows being loaded were not written: ") + e.what());
  }
}

TDBWriteExecutor& TLoaderExecutor::SetConnection(TUniQuery* query) {
  TDBWriteExecutor::SetConnection(query);
  FLoader.SetConnection(query ? query->Connection() : nullptr);
  return *this;
}

void TLoaderExecutor::BeforeWork() {
  if (!FQuery || !FQuery->Connection()) throw Exception("TLoaderExecutor: no connection");
  ReadUseUnicode();
  FBatchSize = kPortionRows;
  // The columns' formats stay as chosen: the converter reads every value
  // by its column's plan.
  FSqlCreator->Prepare();
  const int n = FFieldNames ? FFieldNames->Count() : 0;
  std::vector<std::string> names, targets;
  std::string set;
  bool expressions = false;
  for (int i = 0; i < n; ++i) {
    const std::string& field = FFieldNames->Strings(i);
    names.push_back(field);
    const std::string& expr = FSqlCreator->GetParamExpr(i);
    // A date column of an ISO format takes its values in ISO form, read by
    // the server as its format's function would read them.
    if (expr == ":" + FSqlCreator->GetParamName(i) || FSqlCreator->Converter().SetIsoOutput(i)) {
      targets.push_back(FSqlCreator->QuoteName(field));
      continue;
    }
    // The value goes into a variable, and the column gets the parameter
    // expression of the INSERT with the variable in the parameter's place.
    expressions = true;
    const std::string variable = "@c" + IntToStr(i);
    targets.push_back(variable);
    const TStatementTemplate t = FSqlCreator->MakeTemplate(expr);
    std::string value = t.Texts[0];
    for (size_t k = 0; k < t.Slots.size(); ++k)
      value += t.Slots[k].Prefix + variable + t.Slots[k].Suffix + t.Texts[k + 1];
    if (!set.empty()) set += ", ";
    set += FSqlCreator->QuoteName(field) + " = " + value;
  }
  FLoader.SetTableName(FSqlCreator->GetFullTableName());
  FLoader.SetLaneCount(kLanes);
  FLoader.SetColumns(names);
  if (expressions) FLoader.SetTargets(targets, set);
  FValues.assign(static_cast<size_t>(n), std::string());
  FRecords.SetFieldCount(n);
  FRecords.Clear();
  FNumbers.clear();
  for (TPortionRows& p : FRunning) FSpare.push_back(std::move(p));
  FRunning.clear();
  FRowOpen = false;
  FReplayQuery.SetConnection(FQuery->Connection());
  FReplay.SetSqlCreator(FSqlCreator);
  FReplay.SetFieldNames(FFieldNames);
  FReplay.SetConnection(&FReplayQuery);
  FReplay.SetPacketLimit(FPacketLimit);
}

void TLoaderExecutor::AfterWork() { Flush(); }

void TLoaderExecutor::NewRow() {
  // A row started and never written (a value failed) is dropped: every
  // column of the next row starts null.
  for (int c = 0; c < FLoader.ColumnCount(); ++c) FLoader.PutNull(c);
  for (std::string& v : FValues) v.clear();
  FRowOpen = true;
}

void TLoaderExecutor::SetValue(int64_t row, int column, std::string_view value) {
  if (!FRowOpen) NewRow();
  if (column < 0 || column >= FLoader.ColumnCount())
    throw Exception("TLoaderExecutor.SetValue: no column " + IntToStr(column));
  FValues[static_cast<size_t>(column)].assign(value.data(), value.size());
  const TColumnValue v = FSqlCreator->Converter().Convert(column, value);
  switch (v.Kind) {
    case TColumnValueKind::Null: FLoader.PutNull(column); return;
    case TColumnValueKind::Integer: {
      const auto r = std::to_chars(FNumber, FNumber + sizeof FNumber, v.Integer);
      FLoader.PutColumnData(column, std::string_view(FNumber, static_cast<size_t>(r.ptr - FNumber)));
      return;
    }
    case TColumnValueKind::Double: {
      // The shortest text that reads back as the same double.
      const auto r = std::to_chars(FNumber, FNumber + sizeof FNumber, v.Double);
      FLoader.PutColumnData(column, std::string_view(FNumber, static_cast<size_t>(r.ptr - FNumber)));
      return;
    }
    case TColumnValueKind::Decimal:
    case TColumnValueKind::Text:
    case TColumnValueKind::Bytes:
    case TColumnValueKind::DateTime: FLoader.PutColumnData(column, v.Text); return;
    case TColumnValueKind::Reject:
      FLoader.PutNull(column);
      throw Exception("TLoaderExecutor.SetValue " + FFieldNames->Strings(column) + "\r\n" + std::string(v.Text));
  }
}

void TLoaderExecutor::Write(int64_t row) {
  FRowIndex = row;
  if (!FRowOpen) NewRow();
  FRowOpen = false;
  FLoader.EndRow();
  FRecords.NewRecord();
  for (size_t c = 0; c < FValues.size(); ++c) FRecords.SetValue(static_cast<int>(c), FValues[c]);
  FNumbers.push_back(row);
  if (FRecords.RecordCount() >= kPortionRows) {
    BeginReport();
    while (FLoader.PortionsRunning() >= FLoader.LaneCount()) TakePortion();
    StartPortion();
    EndReport();
  }
}

void TLoaderExecutor::Flush() {
  if (FRowOpen) NewRow();
  FRowOpen = false;
  // No portion runs afterwards.
  BeginReport();
  while (FLoader.PortionRunning()) TakePortion();
  if (FRecords.RecordCount() > 0) {
    StartPortion();
    while (FLoader.PortionRunning()) TakePortion();
  }
  EndReport();
}

void TLoaderExecutor::StartPortion() {
  TPortionRows rows;
  if (!FSpare.empty()) {
    rows = std::move(FSpare.back());
    FSpare.pop_back();
  }
  rows.Records.SetFieldCount(FRecords.FieldCount());
  rows.Records.Clear();
  rows.Numbers.clear();
  FLoader.StartPortion();
  std::swap(FRecords, rows.Records);
  FNumbers.swap(rows.Numbers);
  FRunning.push_back(std::move(rows));
  ++FPortions;
}

void TLoaderExecutor::TakePortion() {
  const TUniLoader::TPortionResult r = FLoader.WaitPortion();
  if (!r.Started) return;
  TPortionRows rows = std::move(FRunning.front());
  FRunning.pop_front();
  if (!r.Committed) {
    // Nothing of the portion stays as the server stored it.
    TLog::GetLogger()->Debug("TLoaderExecutor.LoadPortion \r\n" + r.Why);
    ++FReplayedPortions;
    Replay(rows.Records, rows.Numbers);
  }
  FSpare.push_back(std::move(rows));
}

void TLoaderExecutor::Replay(const TRecordList& records, const std::vector<int64_t>& numbers) {
  ReplayRowsOneByOne(
      FReplay, FSqlCreator->GetInsertSql(), records, records.RecordCount(),
      [&](int64_t k, const std::string& message) {
        Reject(records.GetRecord(k), numbers[static_cast<size_t>(k)], message);
      },
      "TLoaderExecutor.Replay");
}

