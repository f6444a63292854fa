#include "UBatchOperateExecutor.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "UDBKindUtils.h"
#include "URowReplay.h"
#include "URowsRejected.h"
#include "UUniParam.h"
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

}  // namespace

TBatchOperateExecutor::TBatchOperateExecutor() = default;

TBatchOperateExecutor::~TBatchOperateExecutor() {
  // Rows sent of a batch that was never finished are not written. Without
  // an end of work nobody counts a last commit that failed: it is logged at
  // least.
  const TBulkBatchResult last = FBulk.Close();
  if (last.Failed())
    TLog::GetLogger()->Error("The last " + IntToStr(last.Rows) + " rows written were not committed: " +
                             last.ErrorText);
}

void TBatchOperateExecutor::AfterWork() {
  // A batch filled and sent but not yet ended is ended now; a commit still
  // running belongs to the last batch: its failure rejects that batch's
  // rows.
  BeginReport();
  try {
    EndPending(TBulkCommit::Later);
    CollectCommit();
  } catch (...) {
    FBulk.Close();
    throw;
  }
  FBulk.Close();
  EndReport();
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
  // Two halves: a batch is filled in one while the one before ends in the
  // other.
  FQuery->Params().SetArraySize(2 * FBatchSize);
  FQuery->Prepare();
  FRecords.SetFieldCount(n);
  FRecords.Clear();
  FCommitRecords.SetFieldCount(n);
  FCommitRecords.Clear();
  FPendingRecords.SetFieldCount(n);
  FPendingRecords.Clear();
  FPendingCount = 0;
  FBase = 0;
  FCount = FSent = 0;
  FBatchBytes = FRowBytes = 0;
  FRowOpen = false;
  FReplayQuery.SetConnection(FQuery->Connection());
  FReplay.SetSqlCreator(FSqlCreator);
  FReplay.SetFieldNames(FFieldNames);
  FReplay.SetConnection(&FReplayQuery);
  FReplay.SetPacketLimit(FPacketLimit);
  // Each batch's commit opens the next batch's transaction; while it runs,
  // the next batch goes to the server on a second session.
  FBulk.SetQuery(FQuery);
  FBulk.SetSecondSession(true);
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
    auto restart = [&] {
      // The batch ran for the positions before the row's: its bound values
      // are still in place and move to the front as they are.
      FRecords.NewRecord();
      for (size_t c = 0; c < current.size(); ++c) FRecords.SetValue(static_cast<int>(c), current[c]);
      for (TUniParam* p : FParams) MovePosition(*p, from, static_cast<int>(FBase));
      FCount = 1;
      FFirstRow = row;
      FBatchBytes = rowBytes;
    };
    try {
      ExecuteBatch(FCount, TBulkCommit::Later);
    } catch (...) {
      restart();
      throw;
    }
    restart();
  } else {
    if (FCount == 0) FFirstRow = row;
    FBatchBytes += FRowBytes;
    ++FCount;
  }
  if (FCount >= FBatchSize) {
    // The batch is full: its last rows go, and the next batch is filled in
    // the other half while they run. It ends when the next one's first part
    // is ready, so that neither the server nor this thread waits for the
    // other at the end of a batch.
    try {
      SendPart();
    } catch (...) {
      SetPending();
      throw;
    }
    SetPending();
  } else if (FCount - FSent >= FPartSize) {
    // The server runs these rows while the next ones are read.
    SendPart();
  }
}

void TBatchOperateExecutor::SendPart() {
  // The batch before ends first: this batch's rows reach the server only
  // after it has ended and, when it failed, after its rows were written
  // again one by one, so that the same rows are rejected as when every
  // batch ran alone. Its rejected rows are reported once the part is sent.
  std::exception_ptr failure;
  const bool ending = FPendingCount > 0;
  if (ending) {
    BeginReport();
    try {
      EndPending(TBulkCommit::Later);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (FCount > FSent) FBulk.Send(static_cast<int>(FBase + FSent), static_cast<int>(FCount - FSent));
  FSent = FCount;
  if (failure) std::rethrow_exception(failure);
  if (ending) EndReport();
}

void TBatchOperateExecutor::SetPending() {
  std::swap(FRecords, FPendingRecords);
  FPendingCount = FCount;
  FPendingFirst = FFirstRow;
  FCount = FSent = 0;
  FBatchBytes = 0;
  FBase = FBase == 0 ? FBatchSize : 0;
}

void TBatchOperateExecutor::EndPending(TBulkCommit commit) {
  if (FPendingCount == 0) return;
  const int64_t n = std::exchange(FPendingCount, 0);
  try {
    EndBatchOf(FPendingRecords, FPendingFirst, n, commit);
  } catch (...) {
    FPendingRecords.Clear();
    throw;
  }
  FPendingRecords.Clear();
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
  // No batch follows for now: the last commit opens no transaction, and one
  // the commit before opened ends.
  try {
    if (FCount > 0) {
      ExecuteBatch(FCount, TBulkCommit::Now);
    } else {
      // A batch ended by the flush alone commits as every other one, and
      // its commit is waited for.
      BeginReport();
      EndPending(TBulkCommit::Later);
      CollectCommit();
      EndReport();
    }
  } catch (...) {
    FBulk.Close();
    throw;
  }
  FBulk.Close();
}

void TBatchOperateExecutor::CollectCommit() {
  const TBulkBatchResult commit = FBulk.WaitCommit();
  if (commit.Outcome == TBulkBatchOutcome::None) return;
  if (commit.Failed()) {
    // The batch's rows were undone with their transaction.
    TLog::GetLogger()->Debug("TBatchOperateExecutor.ExecureBatch \r\n" + commit.ErrorText);
    for (int64_t k = 0; k < commit.Rows; ++k)
      Reject(FCommitRecords.GetRecord(k), commit.FirstRow + k, "The row was not committed: " + commit.ErrorText);
  }
  FCommitRecords.Clear();
}

void TBatchOperateExecutor::ExecuteBatch(int64_t n, TBulkCommit commit) {
  auto clear = [this] {
    FRecords.Clear();
    FCount = FSent = 0;
    FBatchBytes = 0;
  };
  BeginReport();
  try {
    // The batch before ends first (see SendPart); then the rows of this
    // one not yet sent go, so that the server has them while the commit of
    // the batch before is waited for.
    EndPending(TBulkCommit::Later);
    if (n > FSent) FBulk.Send(static_cast<int>(FBase + FSent), static_cast<int>(n - FSent));
    FSent = 0;
    EndBatchOf(FRecords, FFirstRow, n, commit);
  } catch (...) {
    clear();
    throw;
  }
  clear();
  EndReport();
}

void TBatchOperateExecutor::EndBatchOf(TRecordList& records, int64_t firstRow, int64_t n, TBulkCommit commit) {
  // The batch before this one: how its commit went. When it failed and
  // this batch waited behind it (one session only), this batch's parts did
  // not run, and it fails with the same error.
  CollectCommit();
  // One transaction per batch: the pipeline runs the parts in a transaction
  // of their own (or under a savepoint of an open one), commits them
  // together and undoes all of them when any row fails. While more rows
  // follow, the commit runs as the next batch is filled; the batch's rows
  // are kept until it is known.
  const TBulkBatchResult result = FBulk.EndBatch(firstRow, commit);
  if (result.Outcome == TBulkBatchOutcome::Committing) {
    std::swap(records, FCommitRecords);
  } else if (result.Outcome != TBulkBatchOutcome::Committed) {
    TLog::GetLogger()->Debug("TBatchOperateExecutor.ExecureBatch \r\n" + result.ErrorText);
    TLog::GetLogger()->Debug(FQuery->SQL());
    Replay(records, firstRow, n);
  }
  records.Clear();
}

void TBatchOperateExecutor::Replay(const TRecordList& records, int64_t firstRow, int64_t n) {
  ReplayRowsOneByOne(
      FReplay, FSqlCreator->GetInsertSql(), records, n,
      [&](int64_t k, const std::string& message) { Reject(records.GetRecord(k), firstRow + k, message); },
      "TBatchOperateExecutor.Replay");
}
