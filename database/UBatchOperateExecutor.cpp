#include "UBatchOperateExecutor.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <utility>

#include "UDBKindUtils.h"
#include "URowReplay.h"
#include "URowsRejected.h"
#include "UUniParam.h"
#include "UUniProvider.h"
#include "ULog.h"
#include "USqlCreator.h"
#include "USysUtils.h"

namespace {

void MovePosition(TUniParam& p, int from, int to) {
  switch (p.Kind(from)) {
    case TParamValueKind::Null: p.SetNull(to); break;
    case TParamValueKind::Integer: p.SetInteger(to, p.Integer(from)); break;
    case TParamValueKind::Float: p.SetFloat(to, p.Float(from)); break;
    case TParamValueKind::Text: p.SetString(to, p.Text(from)); break;
    case TParamValueKind::Bytes: p.SetBytes(to, p.Text(from)); break;
  }
}

// A batch goes to the server in about four parts: the server starts on a
// batch early and little of it is left when its last row arrives, while
// each execution (a round trip, and a wake-up of the server's session and
// of the sender thread) is paid a few times per batch only. Parts have at
// least kMinPartRows rows.
constexpr int kPartsPerBatch = 4;
constexpr int kMinPartRows = 64;

// Sessions that run batches side by side.
constexpr int kLanes = 3;

}  // namespace

TBatchOperateExecutor::TBatchOperateExecutor() = default;

TBatchOperateExecutor::~TBatchOperateExecutor() { ClosePipeline(); }

void TBatchOperateExecutor::ClosePipeline() noexcept {
  // Rows sent of a batch that was never sealed are not written; the
  // outcome of sealed ones nobody took is logged at least.
  const TBulkBatchResult rest = FBulk.Close();
  FSealed.clear();
  for (TSlot& slot : FSlots) slot.Records.Clear();
  if (rest.RowsUndone > 0) {
    try {
      TLog::GetLogger()->Error("The last " + IntToStr(rest.RowsUndone) + " rows written were not committed: " +
                               rest.ErrorText);
    } catch (...) {
    }
  }
}

void TBatchOperateExecutor::AfterWork() {
  // Batches sealed and not yet settled are settled now: a failed one's
  // rows are written again row by row, a failed commit rejects its rows.
  BeginReport();
  Drain();
  EndReport();
}

int64_t TBatchOperateExecutor::BufferedRows() const {
  int64_t n = FCount;
  for (int slot : FSealed) n += FSlots[static_cast<size_t>(slot)].Count;
  return n;
}

int64_t TBatchOperateExecutor::ByteLimit() const {
  if (FPacketLimit <= 0) return 0;
  return std::max<int64_t>(1, FPacketLimit - StatementOverhead(FNullRowBytes));
}

int TBatchOperateExecutor::PartSizeFor(int batchSize) {
  if (batchSize < 2 * kMinPartRows) return batchSize;
  return std::max(kMinPartRows, (batchSize + kPartsPerBatch - 1) / kPartsPerBatch);
}

int TBatchOperateExecutor::BatchSizeFor(const std::vector<TFieldType>& types) {
  int s = 0;
  for (TFieldType t : types) s += IsDateTimeFieldType(t) ? 2 : IsLobFieldType(t) ? 5 : 1;
  if (s < 20) return 1000;
  if (s < 25) return 800;
  if (s < 30) return 600;
  if (s < 35) return 500;
  if (s < 40) return 400;
  if (s < 45) return 300;
  if (s < 50) return 200;
  return 100;
}

void TBatchOperateExecutor::BeforeWork() {
  if (!FQuery || !FQuery->Connection()) throw Exception("TBatchOperateExecutor: no connection");
  ReadUseUnicode();
  FQuery->Options().QueryRecCount = false;
  FBulk.SetQuery(nullptr);
  FQuery->SetSQL(FSqlCreator->GetBatchInsertSql());
  const int n = FFieldNames ? FFieldNames->Count() : 0;
  FParamTypes.assign(static_cast<size_t>(n), TFieldType::ftUnknown);
  FParams.assign(static_cast<size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    FParamTypes[k] = FSqlCreator->GetColumnFieldType(i);
    TUniParam* p = FQuery->Params().FindParam(FSqlCreator->GetParamName(i));
    if (!p && i < FQuery->Params().Count()) p = &FQuery->Params()[i];
    if (!p) throw Exception("TBatchOperateExecutor: the statement has no parameter for " + FFieldNames->Strings(i));
    p->SetParamType(ptInput);
    FParams[k] = p;
  }
  // A row's bytes: every placeholder's value (a column named twice is sent
  // twice).
  FParamUses.assign(static_cast<size_t>(n), 0);
  for (const TUniParam* p : FQuery->ParamPositions())
    for (size_t k = 0; k < FParams.size(); ++k)
      if (FParams[k] == p) ++FParamUses[k];
  FNullRowBytes = static_cast<int64_t>(FQuery->ParamPositions().size());
  FBatchSize = BatchSizeFor(FParamTypes);
  FPartSize = PartSizeFor(FBatchSize);
  // A slot of the arrays for each lane's batch and one for the batch being
  // filled.
  FSlots.resize(static_cast<size_t>(kLanes + 1));
  FQuery->Params().SetArraySize(static_cast<int>(FSlots.size()) * FBatchSize);
  FQuery->Prepare();
  FRecords.SetFieldCount(n);
  FRecords.Clear();
  for (TSlot& slot : FSlots) {
    slot.Records.SetFieldCount(n);
    slot.Records.Clear();
    slot.Count = 0;
  }
  FSealed.clear();
  FFill = 0;
  FBase = 0;
  FCount = FSent = 0;
  FBatchBytes = FRowBytes = 0;
  FRowOpen = false;
  FReplayQuery.SetConnection(FQuery->Connection());
  FReplay.SetSqlCreator(FSqlCreator);
  FReplay.SetFieldNames(FFieldNames);
  FReplay.SetConnection(&FReplayQuery);
  FReplay.SetPacketLimit(FPacketLimit);
  // Batches run side by side on further sessions of the server; each
  // commit opens the next transaction of its lane.
  FBulk.SetQuery(FQuery);
  ChooseLanes();
}

void TBatchOperateExecutor::NullPosition(int64_t position) {
  for (TUniParam* p : FParams) p->SetNull(static_cast<int>(position));
}

void TBatchOperateExecutor::NewRow() {
  // A row that was started but never written (its reading or a value
  // failed) is dropped: its position is filled again by this row.
  if (FRowOpen) FRecords.DropRecord();
  FRecords.NewRecord();
  NullPosition(FBase + FCount);
  FRowBytes = FNullRowBytes;  // a null takes its indicator
  FRowOpen = true;
}

void TBatchOperateExecutor::Bind(int64_t position, int column, std::string_view value) {
  const size_t k = static_cast<size_t>(column);
  if (k >= FParams.size()) throw Exception("TRecordList FieldIndex out of range");
  try {
    BindValue(*FParams[k], static_cast<int>(position), column, value);
  } catch (const std::exception& e) {
    FParams[k]->SetNull(static_cast<int>(position));
    throw Exception("TBatchOperateExecutor.SetValue " + FFieldNames->Strings(column) + "\r\n" + e.what());
  }
}

void TBatchOperateExecutor::SetValue(int64_t row, int column, std::string_view value) {
  if (!FRowOpen) NewRow();
  FRecords.SetValue(column, value);
  Bind(FBase + FCount, column, value);
  if (FPacketLimit > 0) {
    const size_t k = static_cast<size_t>(column);
    FRowBytes += FParamUses[k] * (BoundBytes(*FParams[k], static_cast<int>(FBase + FCount)) - 1);
  }
}

void TBatchOperateExecutor::Write(int64_t row) {
  FRowIndex = row;
  if (!FRowOpen) NewRow();
  FRowOpen = false;
  const int64_t byteLimit = ByteLimit();
  if (byteLimit > 0 && FRowBytes > byteLimit) RejectOversizeRow(row);
  if (FCount > 0 && byteLimit > 0 && FBatchBytes + FRowBytes > byteLimit) {
    // The batch would grow too large with this row: the rows before it go
    // now, and the row becomes the first of the next batch.
    const std::vector<std::string> current = FRecords.GetRecord(FCount);
    const int64_t rowBytes = FRowBytes;
    FRecords.DropRecord();
    const int from = static_cast<int>(FBase + FCount);
    BeginReport();
    std::exception_ptr failure;
    try {
      SealBatch(TBulkCommit::Later);
    } catch (...) {
      failure = std::current_exception();
    }
    // The row's bound values are still in place, after the sealed batch's
    // positions, and move to the front of the next slot as they are.
    FRecords.NewRecord();
    for (size_t c = 0; c < current.size(); ++c) FRecords.SetValue(static_cast<int>(c), current[c]);
    for (TUniParam* p : FParams) MovePosition(*p, from, static_cast<int>(FBase));
    FCount = 1;
    FFirstRow = row;
    FBatchBytes = rowBytes;
    if (failure) std::rethrow_exception(failure);
    EndReport();
  } else {
    if (FCount == 0) FFirstRow = row;
    FBatchBytes += FRowBytes;
    ++FCount;
  }
  if (FCount >= FBatchSize) {
    // The batch is full: its last rows go and it is sealed; the next batch
    // is filled in the next slot while it runs.
    BeginReport();
    SealBatch(TBulkCommit::Later);
    EndReport();
  } else if (FCount - FSent >= FPartSize) {
    // The server runs these rows while the next ones are read.
    BeginReport();
    SendPart();
    EndReport();
  }
}

void TBatchOperateExecutor::SendPart() {
  if (FCount <= FSent) return;
  // A new batch needs a lane: the oldest batch's outcome is taken first
  // when every lane runs one (its failed rows are written again before any
  // row of this batch reaches the server). The lane is free even when that
  // fails: the rows go, and the failure is raised after.
  std::exception_ptr failure;
  if (FSent == 0 && !FBulk.CanOpenBatch()) {
    try {
      SettleOldest();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  FBulk.Send(static_cast<int>(FBase + FSent), static_cast<int>(FCount - FSent));
  FSent = FCount;
  if (failure) std::rethrow_exception(failure);
}

void TBatchOperateExecutor::SealBatch(TBulkCommit commit) {
  if (FCount == 0) return;
  // The batch is sealed whatever befalls another one meanwhile, so that
  // the slot it fills is never filled beyond its end.
  std::exception_ptr failure;
  try {
    SendPart();
  } catch (...) {
    failure = std::current_exception();
  }
  FBulk.EndBatch(FFirstRow, commit);
  TSlot& slot = FSlots[static_cast<size_t>(FFill)];
  std::swap(slot.Records, FRecords);
  FRecords.Clear();
  slot.FirstRow = FFirstRow;
  slot.Count = FCount;
  FSealed.push_back(FFill);
  FFill = (FFill + 1) % static_cast<int>(FSlots.size());
  FBase = static_cast<int64_t>(FFill) * FBatchSize;
  FCount = FSent = 0;
  FBatchBytes = 0;
  // The next slot still holds the oldest batch: its outcome is taken now.
  try {
    if (!FSealed.empty() && FSealed.front() == FFill) SettleOldest();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

void TBatchOperateExecutor::SettleOldest() {
  if (FSealed.empty()) return;
  const TBulkBatchResult result = FBulk.WaitBatch();
  const int index = FSealed.front();
  FSealed.pop_front();
  TSlot& slot = FSlots[static_cast<size_t>(index)];
  struct TClear {
    TSlot& S;
    ~TClear() {
      S.Records.Clear();
      S.Count = 0;
    }
  } clear{slot};
  if (result.Outcome == TBulkBatchOutcome::CommitFailed) {
    // The batch's rows were undone with their transaction.
    TLog::GetLogger()->Debug("TBatchOperateExecutor.ExecureBatch \r\n" + result.ErrorText);
    for (int64_t k = 0; k < slot.Count; ++k)
      Reject(slot.Records.GetRecord(k), slot.FirstRow + k, "The row was not committed: " + result.ErrorText);
  } else if (result.Outcome == TBulkBatchOutcome::Failed) {
    TLog::GetLogger()->Debug("TBatchOperateExecutor.ExecureBatch \r\n" + result.ErrorText);
    TLog::GetLogger()->Debug(FQuery->SQL());
    Replay(slot.Records, slot.FirstRow, slot.Count);
  }
}

void TBatchOperateExecutor::Drain() {
  try {
    while (!FSealed.empty()) SettleOldest();
  } catch (...) {
    ClosePipeline();
    throw;
  }
  ClosePipeline();
}

void TBatchOperateExecutor::RejectOversizeRow(int64_t row) {
  // Sent, the row would make the server drop the connection and every row
  // after it would fail: it is rejected alone, and the batch goes on
  // without it.
  const std::vector<std::string> record = FRecords.GetRecord(FCount);
  FRecords.DropRecord();
  NullPosition(FBase + FCount);
  std::string reason = "The row is larger than a statement may be.";
  try {
    CheckRowFitsPacket(FRowBytes, FNullRowBytes);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  BeginReport();
  Reject(record, row, reason);
  EndReport();
}

void TBatchOperateExecutor::Flush() {
  if (FRowOpen) {
    FRecords.DropRecord();
    FRowOpen = false;
  }
  // No batch follows for now: the last one commits without opening a
  // transaction, and every sealed batch is settled.
  BeginReport();
  try {
    SealBatch(TBulkCommit::Now);
  } catch (...) {
    FRecords.Clear();
    FCount = FSent = 0;
    FBatchBytes = 0;
    ClosePipeline();
    throw;
  }
  Drain();
  EndReport();
}

void TBatchOperateExecutor::Replay(const TRecordList& records, int64_t firstRow, int64_t n) {
  ReplayRowsOneByOne(
      FReplay, FSqlCreator->GetInsertSql(), records, n,
      [&](int64_t k, const std::string& message) { Reject(records.GetRecord(k), firstRow + k, message); },
      "TBatchOperateExecutor.Replay");
}

void TBatchOperateExecutor::ChooseLanes() {
  // Batches run side by side where one that ran beside another can be
  // undone and run again: on a transactional (InnoDB) table of MySQL that
  // every session sees (not a temporary one). The
  // rows of an auto-increment column's table reach it in order.
  int lanes = 1;
  bool ordered = true;
  TUniConnection* conn = FQuery->Connection();
  if (conn && conn->ProviderName() == "MySQL") {
    try {
      TUniDriverConnection& d = conn->Driver();
      const std::string schema = FSqlCreator->GetSchema();
      TUniQuery q(conn);
      q.SetSQL("select ENGINE from information_schema.TABLES where TABLE_SCHEMA = " +
               (schema.empty() ? std::string("database()") : "'" + d.EscapeString(schema) + "'") +
               " and TABLE_NAME = '" + d.EscapeString(FSqlCreator->GetTableName()) + "'");
      q.Open();
      bool innodb = !q.Eof() && UpperCase(q.Fields(0).AsString()) == "INNODB";
      if (innodb) {
        // A temporary table of this session, which may stand in for a
        // table of the same name, is not one the other sessions see.
        q.Close();
        q.SetSQL("show create table " + FSqlCreator->GetFullTableName());
        q.Open();
        innodb = !q.Eof() && q.FieldCount() > 1 && !StartsText("CREATE TEMPORARY", q.Fields(1).AsString());
      }
      if (innodb) {
        q.Close();
        q.SetSQL("show columns from " + FSqlCreator->GetFullTableName() + " where extra like '%auto_increment%'");
        q.Open();
        ordered = !q.Eof();
        lanes = kLanes;
      }
    } catch (const std::exception&) {
      // Unknown: one lane, rows in order.
      lanes = 1;
      ordered = true;
    }
  }
  FBulk.SetLanes(lanes);
  FBulk.SetOrdered(ordered);
}
