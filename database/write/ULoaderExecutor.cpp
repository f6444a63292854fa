#include "ULoaderExecutor.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "UDestTableInfo.h"
#include "ULog.h"
#include "UUniParam.h"
#include "UUniFailure.h"
#include "UUniProvider.h"
#include "URowReplay.h"
#include "URowsRejected.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniConnection.h"

TLoaderExecutor::TLoaderExecutor() = default;

TLoaderExecutor::~TLoaderExecutor() {
  // Portions that run end as they end (each commits only when it is
  // whole); rows collected after them are not written.
  if (!FRunning.empty()) {
    int64_t rows = 0;
    for (const TPortionRows& p : FRunning) rows += static_cast<int64_t>(p.Numbers.size());
    try {
      Notice("The last " + IntToStr(rows) + " rows loaded may not have been committed.", true);
    } catch (...) {
    }
  }
  FPool.Close();
}

void TLoaderExecutor::LogNotes() {
  for (const std::string& note : FPool.TakeNotes()) Notice("Warning: " + note);
}

int64_t TLoaderExecutor::PortionByteLimit() const {
  int64_t limit = 0;
  if (FBufferBytes > 0) limit = std::max<int64_t>(1, FBufferBytes / (std::max(FWriteSessions, 1) + 1));
  const int64_t writeSet = WriteSetBytes();
  if (writeSet > 0) limit = limit > 0 ? std::min(limit, writeSet) : writeSet;
  return limit;
}

void TLoaderExecutor::OpenPool() {
  if (!FQuery->Connection() || !FQuery->Connection()->Connected()) throw Exception("The connection was closed");
  TUniConnection& conn = *FQuery->Connection();
  const std::string table = FSqlCreator->GetFullTableName();
  FPool.Open(
      conn, TSessionPool::TPlan::Of(FPlan),
      [table](TUniConnection& twin, int) {
        // The table is one the other sessions see.
        twin.ExecSQL("select 1 from " + table + " limit 0");
      },
      FDecider);
  LogNotes();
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
  NoteWriteSetLimits(kPortionRows,
                     FBufferBytes > 0 ? std::max<int64_t>(1, FBufferBytes / (std::max(FWriteSessions, 1) + 1)) : 0);
  FBatchSize = static_cast<int>(WriteSetRows(kPortionRows));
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
  FLoader.SetColumns(names);
  if (expressions) FLoader.SetTargets(targets, set);
  FRequest = FLoader.Request();
  FPool.Close();
  OpenPool();
  FValues.assign(static_cast<size_t>(n), std::string());
  FRecords.SetFieldCount(n);
  FRecords.Clear();
  FNumbers.clear();
  FGiven.clear();
  for (TPortionRows& p : FRunning) FSpare.push_back(std::move(p));
  FRunning.clear();
  FRowOpen = false;
  FReplayQuery.SetConnection(FQuery->Connection());
  FReplay.SetConnection(&FReplayQuery);
  // The replay's row k is the k-th row of the portion it writes.
  WireInner(FReplay, [this](int64_t k) {
    return FReplayNumbers && k >= 0 && static_cast<size_t>(k) < FReplayNumbers->size()
               ? (*FReplayNumbers)[static_cast<size_t>(k)]
               : k;
  });
}

void TLoaderExecutor::AfterWork() {
  Flush();
  FPool.Close();
  LogNotes();
}

void TLoaderExecutor::NewRow() {
  // A row started and never written (a value failed) is dropped: every
  // column of the next row starts null.
  for (int c = 0; c < FLoader.ColumnCount(); ++c) FLoader.PutNull(c);
  for (std::string& v : FValues) v.clear();
  FRowGiven.assign(FValues.size(), 0);
  FRowOpen = true;
}

void TLoaderExecutor::SetValue(int64_t row, int column, std::string_view value) {
  if (!FRowOpen) NewRow();
  if (column < 0 || column >= FLoader.ColumnCount())
    throw Exception("TLoaderExecutor.SetValue: no column " + IntToStr(column));
  FValues[static_cast<size_t>(column)].assign(value.data(), value.size());
  FRowGiven[static_cast<size_t>(column)] = 1;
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
      throw Exception("Column " + FFieldNames->Strings(column) + ": " + std::string(v.Text));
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
  FGiven.insert(FGiven.end(), FRowGiven.begin(), FRowGiven.end());
  const int64_t byteLimit = PortionByteLimit();
  if (FRecords.RecordCount() >= FBatchSize || (byteLimit > 0 && FLoader.PendingBytes() >= byteLimit)) {
    BeginReport();
    try {
      StartPortion();
    } catch (const ERowsRejected&) {
      throw;
    } catch (const std::exception& e) {
      RaiseWithReport(e);
    }
    EndReport();
  }
}

void TLoaderExecutor::Flush() {
  if (FRowOpen) NewRow();
  FRowOpen = false;
  // No portion runs afterwards.
  BeginReport();
  try {
    if (FRecords.RecordCount() > 0) StartPortion();
    while (!FRunning.empty()) TakePortion();
  } catch (const ERowsRejected&) {
    throw;
  } catch (const std::exception& e) {
    RaiseWithReport(e);
  }
  EndReport();
}

void TLoaderExecutor::StartPortion() {
  if (!FPool.IsOpen()) {
    // The portions the pool ran are settled first, as they ended.
    while (!FRunning.empty()) TakePortion();
    std::string why;
    try {
      OpenPool();
    } catch (const std::exception& e) {
      why = e.what();
    }
    if (!why.empty()) {
      // Nothing can be loaded: the portions that ran are settled as they
      // ended, and the rows collected are rejected.
      while (!FRunning.empty()) TakePortion();
      for (int64_t k = 0; k < FRecords.RecordCount(); ++k)
        Reject(FRecords.GetRecord(k), FNumbers[static_cast<size_t>(k)], "Not written: " + why);
      FRecords.Clear();
      FNumbers.clear();
      FGiven.clear();
      std::string dropped;
      FLoader.TakeRows(dropped);
      return;
    }
  }
  // A session for it: the oldest portion's outcome is taken first when
  // every session loads one.
  while (!FPool.CanBegin() && !FRunning.empty()) TakePortion();
  FPool.Begin(FPortions + 1);
  TPortionRows rows;
  if (!FSpare.empty()) {
    rows = std::move(FSpare.back());
    FSpare.pop_back();
  }
  rows.Records.SetFieldCount(FRecords.FieldCount());
  rows.Records.Clear();
  rows.Numbers.clear();
  rows.Given.clear();
  std::swap(FRecords, rows.Records);
  FNumbers.swap(rows.Numbers);
  FGiven.swap(rows.Given);
  FLoader.TakeRows(rows.Data);
  FRunning.push_back(std::move(rows));
  ++FPortions;
  // The portion's data stays where it is (a deque keeps its elements in
  // place) until its outcome is taken.
  const std::string* data = &FRunning.back().Data;
  const int64_t sent = static_cast<int64_t>(FRunning.back().Numbers.size());
  TUniLoadRequest request = FRequest;
  FPool.Part([request, data, sent](TUniConnection& c, int) mutable {
    request.Data = *data;
    request.RowCount = sent;
    TSessionStep r;
    const TUniLoadResult loaded = c.Driver().Load(request);
    r.Rows = loaded.Rows;
    r.Warnings = loaded.Warnings;
    // A LOCAL load skips or changes what it cannot store, with a warning:
    // such a portion is undone and its rows written one by one.
    if (loaded.Rows == sent && loaded.Warnings == 0) return r;
    std::string why = IntToStr(loaded.Rows) + " of " + IntToStr(sent) + " rows stored, " +
                      IntToStr(loaded.Warnings) + " warnings";
    try {
      int64_t affected = 0;
      std::unique_ptr<TUniDriverCursor> w = c.Driver().OpenDirect("show warnings limit 3", false, affected);
      while (w && w->Fetch()) why += "; " + std::string(w->Value(2));
    } catch (const std::exception&) {
    }
    r.Kind = TSessionStep::TKind::Failed;
    r.Error = why;
    return r;
  });
  FPool.Seal();
}

void TLoaderExecutor::TakePortion() {
  if (FRunning.empty()) return;
  const TBatchResult r = FPool.TakeOldest();
  LogNotes();
  TPortionRows rows = std::move(FRunning.front());
  FRunning.pop_front();
  // A portion whose commit answer was lost: as the server decides it.
  TBatchOutcome outcome = r.Outcome;
  if (outcome == TBatchOutcome::Unknown) {
    const TCommitFate fate = FDecider->Decide(
        [this](const std::function<TSessionStep(TUniConnection&)>& command) { return FPool.Query(command); },
        {r.Xid, r.Prepared, r.Error}, static_cast<int64_t>(rows.Numbers.size()), [&] { return CountFound(rows); });
    outcome = fate == TCommitFate::Committed      ? TBatchOutcome::Committed
              : fate == TCommitFate::NotCommitted ? TBatchOutcome::Failed
                                                  : TBatchOutcome::Unknown;
  }
  LogNotes();
  const bool ended =
      r.Outcome == TBatchOutcome::Unknown || r.Lost || r.AtCommit || FailureOf(r.ErrorKind).TransactionUndone;
  if (outcome == TBatchOutcome::Unknown) {
    // Its rows may be in the table: never loaded again.
    std::vector<std::string> texts;
    for (int64_t k = 0; k < rows.Records.RecordCount(); ++k) texts.push_back(BadRowText(rows.Records.GetRecord(k)));
    ReportPerhapsCommitted(rows.Numbers, texts, "the server's answer to the commit was lost: " + r.Error, r.Xid);
  } else if (outcome != TBatchOutcome::Committed && !FPlan.RunAgain && ended) {
    // The server ended (or did not commit) the portion's transaction: its
    // rows are not loaded again (the table's triggers would fire again).
    for (int64_t k = 0; k < rows.Records.RecordCount(); ++k)
      Reject(rows.Records.GetRecord(k), rows.Numbers[static_cast<size_t>(k)],
             "Not written again after the server ended its transaction (the table's triggers would fire again): " +
                 r.Error);
  } else if (outcome != TBatchOutcome::Committed) {
    // Nothing of the portion stays as the server stored it.
    TLog::GetLogger()->Debug("TLoaderExecutor.LoadPortion \r\n" + r.Error);
    ++FReplayedPortions;
    Replay(rows);
  }
  FSpare.push_back(std::move(rows));
}

int64_t TLoaderExecutor::CountFound(const TPortionRows& rows) {
  std::vector<int64_t> all(static_cast<size_t>(rows.Records.RecordCount()));
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int64_t>(k);
  return CountStoredRecords(rows.Records, all, &rows.Given, [this](const std::function<TSessionStep(TUniConnection&)>& command) {
    return FPool.Query(command);
  });
}

void TLoaderExecutor::Replay(const TPortionRows& rows) {
  const TRecordList& records = rows.Records;
  const std::vector<int64_t>& numbers = rows.Numbers;
  // Row by row on the logon's session, by its worker, while nothing else
  // runs (the younger portions are held).
  std::vector<std::pair<int64_t, std::string>> rejected;
  bool ran = false;
  FReplayNumbers = &numbers;
  const TSessionStep step = FPool.Query([&](TUniConnection& c) {
    // Only the logon's session has the statement the rows are written by.
    if (&c != FQuery->Connection()) return TSessionStep::Fail(TSessionStep::TKind::Failed, 0, "The connection was lost");
    ran = true;
    ReplayRowsOneByOne(
        FReplay, FSqlCreator->GetInsertSql(), records, records.RecordCount(),
        [&](int64_t k, const std::string& message) { rejected.emplace_back(k, message); }, "TLoaderExecutor.Replay",
        &rows.Given);
    return TSessionStep();
  });
  FReplayNumbers = nullptr;
  if (!ran)
    for (int64_t k = 0; k < records.RecordCount(); ++k) rejected.emplace_back(k, "Not written: " + step.Error);
  for (const auto& [k, message] : rejected) Reject(records.GetRecord(k), numbers[static_cast<size_t>(k)], message);
}

