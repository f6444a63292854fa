#include "UBatchOperateExecutor.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "UBadRowFinder.h"
#include "UDBKindUtils.h"
#include "UDestTableInfo.h"
#include "ULog.h"
#include "URowsRejected.h"
#include "UWriterFailure.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UUniParam.h"
#include "UUniFailure.h"
#include "UUniProvider.h"

namespace {

// A transaction goes to the server in about four parts: the server starts
// on it early and little of it is left when its last row arrives, while
// each execution is paid a few times per transaction only. Parts have at
// least kMinPartRows rows.
constexpr int kPartsPerTransaction = 4;
constexpr int kMinPartRows = 64;

// A transaction holds the rows of a few batches: each commit waits for the
// server's log to reach the disk, and fewer, larger transactions let the
// sessions spend their time on rows. A statement still carries at most a
// batch.
constexpr int kBatchesPerTransaction = 3;

// Rows whose keys are remembered to find repeated keys.
constexpr size_t kKeyWindowRows = 1 << 16;

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

}  // namespace

TBatchOperateExecutor::TBatchOperateExecutor() = default;

TBatchOperateExecutor::~TBatchOperateExecutor() { ClosePipeline(); }

void TBatchOperateExecutor::ClosePipeline() noexcept {
  // Rows of a batch that was never sealed are not written; sealed ones
  // nobody took end as they end.
  int64_t undone = 0;
  for (int slot : FBuffer.Sealed()) undone += FBuffer.Slot(slot).Rows();
  FPool.Close();
  LogNotes();
  FBuffer.Clear();
  FParts.Clear();
  if (undone > 0) {
    try {
      Notice("The last " + IntToStr(undone) + " rows written may not have been committed.", true);
    } catch (...) {
    }
  }
}

void TBatchOperateExecutor::LogNotes() {
  try {
    for (const std::string& note : FPool.TakeNotes()) Notice("Warning: " + note);
  } catch (...) {
  }
}

void TBatchOperateExecutor::AfterWork() {
  BeginReport();
  try {
    Drain();
  } catch (const std::exception& e) {
    AbandonRest(e.what());
    ClosePipeline();
    RaiseWithReport(e);
  }
  ClosePipeline();
  // The work is over: the texts give back their memory.
  FBuffer.ReleaseAll();
  if (!SessionTableLost().empty()) {
    // The work failed; the rows it rejects go with the failure.
    try {
      throw EWriterFailure(SessionTableLost() + ".");
    } catch (const EWriterFailure& e) {
      RaiseWithReport(e);
    }
  }
  EndReport();
}

void TBatchOperateExecutor::MakeRoom() {
  while (FBuffer.OverBound() && !FBuffer.Sealed().empty()) SettleOldest();
  if (FBuffer.OverBound() && FBuffer.Filling().Rows() > 0) {
    SealBatch();
    while (FBuffer.OverBound() && !FBuffer.Sealed().empty()) SettleOldest();
  }
}

int64_t TBatchOperateExecutor::ByteLimit() const {
  int64_t limit = 0;
  if (FPacketLimit > 0) limit = std::max<int64_t>(1, FPacketLimit - StatementOverhead(FNullRowBytes));
  const int64_t share = FBuffer.BatchShare();
  if (share > 0) limit = limit > 0 ? std::min(limit, share) : share;
  const int64_t writeSet = WriteSetBytes();
  if (writeSet > 0) limit = limit > 0 ? std::min(limit, writeSet) : writeSet;
  return limit;
}

int TBatchOperateExecutor::TransactionRowsFor(int batchSize) { return batchSize * kBatchesPerTransaction; }

int TBatchOperateExecutor::PartSizeFor(int transactionRows) {
  if (transactionRows < 2 * kMinPartRows) return transactionRows;
  const int batchSize = transactionRows / kBatchesPerTransaction;
  return std::min(std::max(batchSize, 1), std::max(kMinPartRows, (transactionRows + kPartsPerTransaction - 1) / kPartsPerTransaction));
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
  FRunStopped = false;
  if (!FQuery || !FQuery->Connection()) throw Exception("TBatchOperateExecutor: no connection");
  ReadUseUnicode();
  ClosePipeline();
  FQuery->Options().QueryRecCount = false;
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
  FTransactionRows = TransactionRowsFor(FBatchSize);
  // A slot of the arrays for each session's batch, one for the batch being
  // filled, and room to write a failed batch's rows again: a batch's share
  // of the buffer bound (see ByteLimit).
  const int slots = std::max(FWriteSessions, 1) + 1;
  const int64_t share = TBatchBuffer::BatchShareFor(FBufferBytes, slots);
  NoteWriteSetLimits(FTransactionRows, share);
  FTransactionRows = WriteSetRows(FTransactionRows);
  FPartSize = PartSizeFor(static_cast<int>(FTransactionRows));
  // The unique keys whose every column the rows give.
  FKeys.clear();
  if (FDestTable) {
    for (const auto& key : FDestTable->UniqueKeys) {
      std::vector<int> columns = TDestTableInfo::KeyColumns(key, *FFieldNames);
      if (!columns.empty()) FKeys.push_back(std::move(columns));
    }
  }
  FHashes.assign(FKeys.size(), 0);
  // Where order shows, no row is set aside.
  FSetAside = !FKeys.empty() && !FPlan.KeepOrder;
  FWindow.Reset(FSetAside ? kKeyWindowRows : 0, FKeys.size());
  FBuffer.Reset(FParams, n, slots, FTransactionRows, FBufferBytes);
  FQuery->Params().SetArraySize(static_cast<int>(FBuffer.Positions()));
  FQuery->Prepare();
  OpenPool();
  FRowBytes = 0;
  FRowOpen = false;
}

void TBatchOperateExecutor::OpenPool() {
  if (!FQuery->Connection() || !FQuery->Connection()->Connected()) throw Exception("The connection was closed");
  TUniConnection& conn = *FQuery->Connection();
  if (!FQuery->Prepared()) FQuery->Prepare();
  FParts.Reset(FQuery, std::max(FWriteSessions, 1));
  FPool.SetWaitCheck(WaitCheck());
  FPool.Open(
      conn, TSessionPool::TPlan::Of(FPlan),
      [this](TUniConnection& twin, int session) {
        // Preparing there tells whether the session sees the table.
        // (Session 0 is the logon's, whose statement is the query's own,
        // unless a new session took its place.)
        FParts.PrepareOn(twin, session);
      },
      FDecider);
  LogNotes();
}

bool TBatchOperateExecutor::EnsurePool() {
  if (FPool.IsOpen() && SessionTableLost().empty()) return true;
  // The batches the pool ran are settled first, as they ended.
  while (!FBuffer.Sealed().empty()) SettleOldest();
  std::string why = SessionTableLost();
  if (why.empty()) {
    try {
      OpenPool();
      return true;
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  // Nothing can be written: the sealed batches are settled as they ended,
  // and the rows of the batch being filled are rejected.
  while (!FBuffer.Sealed().empty()) SettleOldest();
  TSlot& slot = FBuffer.Filling();
  for (int64_t k = 0; k < slot.Rows(); ++k)
    Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], "Not written: " + why);
  FBuffer.DropFilling();
  return false;
}

void TBatchOperateExecutor::NewRow() {
  // A row that was started but never written (its reading or a value
  // failed) is dropped: its position is filled again by this row.
  TSlot& slot = FBuffer.Filling();
  if (FRowOpen) slot.Records.DropRecord();
  slot.Records.NewRecord();
  FBuffer.NullPosition(FBuffer.Base() + slot.Count);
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
    throw Exception("Column " + FFieldNames->Strings(column) + ": " + e.what());
  }
}

void TBatchOperateExecutor::SetValue(int64_t row, int column, std::string_view value) {
  if (!FRowOpen) NewRow();
  TSlot& slot = FBuffer.Filling();
  slot.Records.SetValue(column, value);
  const int64_t position = FBuffer.Base() + slot.Count;
  Bind(position, column, value);
  if (FPacketLimit > 0 || FBufferBytes > 0) {
    const size_t k = static_cast<size_t>(column);
    FRowBytes += FParamUses[k] * (BoundBytes(*FParams[k], static_cast<int>(position)) - 1);
  }
}

void TBatchOperateExecutor::KeyHashes(int position, uint64_t* out) const {
  for (size_t q = 0; q < FKeys.size(); ++q) {
    uint64_t h = Mix(0x51ed270b27d1a4c3ULL, q + 1);
    bool null = false;
    for (int column : FKeys[q]) {
      const TUniParam& p = *FParams[static_cast<size_t>(column)];
      switch (p.Kind(position)) {
        case TParamValueKind::Null: null = true; break;
        case TParamValueKind::Integer: h = Mix(h, static_cast<uint64_t>(p.Integer(position))); break;
        case TParamValueKind::Float: {
          uint64_t bits = 0;
          const double d = p.Float(position);
          std::memcpy(&bits, &d, sizeof bits);
          h = Mix(h, bits);
          break;
        }
        case TParamValueKind::Text:
        case TParamValueKind::Bytes: h = Mix(h, std::hash<std::string_view>()(p.Text(position))); break;
      }
    }
    out[q] = null ? 0 : (h ? h : 1);
  }
}

void TBatchOperateExecutor::Write(int64_t row) {
  FRowIndex = row;
  if (!FRowOpen) NewRow();
  FRowOpen = false;
  if (!SessionTableLost().empty()) {
    FBuffer.Filling().Records.DropRecord();
    throw EWriterFailure(SessionTableLost() + ": nothing more is written.");
  }
  FBuffer.NoteHeld();
  const int64_t byteLimit = ByteLimit();
  if (FPacketLimit > 0 && FRowBytes > FPacketLimit - StatementOverhead(FNullRowBytes)) {
    RejectOversizeRow(row);
    return;
  }
  // Rows of earlier batches this call rejects are told once the row is in
  // its place.
  BeginReport();
  try {
    std::exception_ptr failure;
    if (FBuffer.Filling().Rows() > 0 && byteLimit > 0 && FBuffer.Filling().Bytes + FRowBytes > byteLimit) {
      // The batch would grow too large with this row: the rows before it go
      // now, and the row becomes the first of the next batch.
      TBatchBuffer::TOpenRow open = FBuffer.LiftOpenRow();
      const int64_t rowBytes = FRowBytes;
      try {
        SealBatch();
      } catch (...) {
        failure = std::current_exception();
      }
      FBuffer.LandOpenRow(std::move(open));
      FRowBytes = rowBytes;
    }
    bool aside = false;
    if (FSetAside) {
      KeyHashes(static_cast<int>(FBuffer.NextPosition()), FHashes.data());
      aside = FWindow.AnySeen(FHashes.data());
      FWindow.Add(FHashes.data());
    }
    // A row set aside (likely a duplicate) is written on its own, after the
    // batch's statement.
    FBuffer.Append(row, aside, FRowBytes);
    TSlot& slot = FBuffer.Filling();
    if (failure) std::rethrow_exception(failure);
    if (slot.Rows() >= FTransactionRows) {
      // The batch is full: its last rows go and it is sealed; the next batch
      // is filled in the next slot while it runs.
      SealBatch();
    } else if (slot.Count - FBuffer.Sent() >= FPartSize) {
      // The server runs these rows while the next ones are read.
      SendPart();
    }
    const int64_t held = FBuffer.NoteHeld();
    if (FBufferBytes > 0 && held > FBufferBytes) MakeRoom();
    // Stopped while it waited for a session: nothing more is written.
    if (FPool.Stopped()) FRunStopped = true;
    if (FRunStopped) AbandonRest(TSessionPool::kStoppedText);
  } catch (const ERowsRejected&) {
    throw;
  } catch (const std::exception& e) {
    RaiseWithReport(e);
  }
  EndReport();
}

bool TBatchOperateExecutor::BeginBatch() {
  if (FPool.BatchOpen()) return true;
  // A new batch needs a session: the oldest batch's outcome is taken first
  // when every session runs one.
  while (!FPool.CanBegin() && !FBuffer.Sealed().empty()) SettleOldest();
  if (FPool.Stopped() || !SessionTableLost().empty()) return false;  // stopped, or lost, while it waited
  FPool.Begin(FBuffer.FillingIndex());
  return true;
}

void TBatchOperateExecutor::SendPart() {
  TSlot& slot = FBuffer.Filling();
  if (slot.Count <= FBuffer.Sent() || FRunStopped || FPool.Stopped()) return;
  if (!EnsurePool() || !BeginBatch()) return;
  FPool.Part(FParts.Array(static_cast<int>(FBuffer.Base() + FBuffer.Sent()),
                          static_cast<int>(FBuffer.Filling().Count - FBuffer.Sent())));
  FBuffer.MarkSent();
  FBuffer.NoteHeld();
}

void TBatchOperateExecutor::SealBatch() {
  TSlot& slot = FBuffer.Filling();
  if (slot.Rows() == 0 || FRunStopped || FPool.Stopped()) return;
  SendPart();
  if (slot.Rows() == 0 || FPool.Stopped() || !EnsurePool()) return;
  if (slot.AsideCount > 0) {
    if (!BeginBatch()) return;
    std::vector<int> positions;
    for (size_t k = 0; k < slot.Aside.size(); ++k)
      if (slot.Aside[k]) positions.push_back(slot.Positions[k]);
    FPool.Part(FParts.Singles(std::move(positions), false, -1));
  }
  FPool.Seal();
  // The next slot still holds the oldest batch: its outcome is taken now.
  if (FBuffer.Seal()) SettleOldest();
}

std::string TBatchOperateExecutor::RowMessage(const std::string& message) const {
  return FSqlCreator->GetInsertSql() + "\r\n" + message;
}

void TBatchOperateExecutor::SettleOldest() {
  if (FBuffer.Sealed().empty()) return;
  const TBatchResult result = FPool.TakeOldest();
  LogNotes();
  const int index = FBuffer.TakeOldest();
  TSlot& slot = FBuffer.Slot(index);
  try {
    Settle(slot, result);
  } catch (const std::exception& e) {
    // What became of the rows not yet told is not known.
    std::vector<int64_t> numbers;
    std::vector<std::string> texts;
    for (int64_t k = 0; k < slot.Rows(); ++k) {
      const int64_t n = slot.Numbers[static_cast<size_t>(k)];
      if (InReport(n)) continue;
      numbers.push_back(n);
      texts.push_back(BadRowText(slot.Records.GetRecord(k)));
    }
    FBuffer.Settled(index);
    ReportPerhapsCommitted(numbers, texts, std::string("the batch's outcome could not be taken: ") + e.what());
    throw;
  }
  FBuffer.Settled(index);
}

void TBatchOperateExecutor::ReportPerhaps(const TSlot& slot, const std::vector<int64_t>& rows, const std::string& why,
                                          const std::string& transaction) {
  std::vector<int64_t> numbers;
  std::vector<std::string> texts;
  for (int64_t k : rows) {
    numbers.push_back(slot.Numbers[static_cast<size_t>(k)]);
    texts.push_back(BadRowText(slot.Records.GetRecord(k)));
  }
  ReportPerhapsCommitted(numbers, texts, why, transaction);
}

TCommitDecider::TOnSession TBatchOperateExecutor::PoolSession() {
  return [this](const std::function<TSessionStep(TUniConnection&)>& command) { return FPool.Query(command); };
}

void TBatchOperateExecutor::DestinationLost(const TSlot& slot, const std::string& why) {
  LoseSessionTable(why);
  for (int64_t k = 0; k < slot.Rows(); ++k)
    Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], "Not written: " + SessionTableLost());
  AbandonRest(SessionTableLost());
}

void TBatchOperateExecutor::Settle(const TSlot& slot, const TBatchResult& result) {
  // The rows written on their own are numbered in their order in the
  // slot.
  const std::vector<int64_t> aside = slot.AsideRows();
  if (result.Outcome == TBatchOutcome::Committed) {
    std::vector<char> refused(static_cast<size_t>(slot.Rows()), 0);
    for (const TRowError& e : result.RowErrors) {
      const int64_t k = aside[static_cast<size_t>(e.Row)];
      refused[static_cast<size_t>(k)] = 1;
      Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], RowMessage(e.Message));
    }
    if (FPlan.BoundToLogon)
      for (int64_t k = 0; k < slot.Rows(); ++k)
        if (!refused[static_cast<size_t>(k)]) NoteCommittedToSessionTable(slot.Numbers[static_cast<size_t>(k)]);
    return;
  }
  std::vector<int64_t> all(static_cast<size_t>(slot.Rows()));
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int64_t>(k);
  if (FPlan.BoundToLogon && FPool.SessionCount() == 0) {
    // The logon's session went, and the table with it.
    DestinationLost(slot, result.Error);
    return;
  }
  if (result.Outcome == TBatchOutcome::Failed && (FRunStopped || FPool.Stopped())) {
    // Undone, or never run, because the run was stopped: its rows are not
    // written again.
    const std::string why = result.Error == TSessionPool::kStoppedText
                                ? std::string("Not written: ") + TSessionPool::kStoppedText
                                : std::string("Not written: ") + TSessionPool::kStoppedText + " (" + result.Error + ")";
    for (int64_t k : all) Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], why);
    return;
  }
  if (result.Outcome == TBatchOutcome::Unknown) {
    Resolve(slot, result);
    return;
  }
  TLog::GetLogger()->Debug("TBatchOperateExecutor.ExecureBatch \r\n" + result.Error);
  if (!FPlan.RunAgain && (result.Lost || result.AtCommit || FailureOf(result.ErrorKind).TransactionUndone)) {
    // The server ended the batch's transaction (or did not commit it): its
    // rows ran, and are not run again.
    for (int64_t k : all)
      Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)],
             RowMessage("Not written again after the server ended its transaction (the table's triggers would fire "
                        "again): " +
                        result.Error));
    return;
  }
  if (result.AtCommit && FailureOf(result.ErrorKind).Waited) {
    // Every row went in and the commit waited for a lock another client
    // holds (also when run alone): no row of it is at fault, and none is
    // in the table.
    for (int64_t k : all)
      Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)],
             "The row was not committed: " + result.Error);
    return;
  }
  Isolate(slot, all, result.ErrorKind);
}

void TBatchOperateExecutor::Isolate(const TSlot& slot, const std::vector<int64_t>& rows, TUniErrorKind kind) {
  TBadRowFinder::TSettings settings;
  settings.RunAgain = FPlan.RunAgain;
  settings.BatchRows = FBatchSize;
  settings.RowMessage = [this](const std::string& message) { return RowMessage(message); };
  settings.Notes = [this] { LogNotes(); };
  settings.Decider = FDecider;
  settings.CountFound = [this, &slot](const std::vector<int64_t>& found) { return CountFound(slot, found); };
  const int64_t allowance = ErrorAllowanceNow();
  TBadRowFinder finder(FPool, FParts, FBuffer, std::move(settings), slot,
                       allowance < 0 ? -1 : std::max<int64_t>(0, allowance - RowsInReport()));
  const TBadRowFinder::TFound found = finder.Find(rows, kind);
  for (const auto& [k, message] : found.Rejected)
    Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], message);
  if (!found.Perhaps.empty())
    ReportPerhaps(slot, found.Perhaps, "the server's answer to the commit was lost: " + found.PerhapsWhy);
}

int64_t TBatchOperateExecutor::CountFound(const TSlot& slot, const std::vector<int64_t>& rows) {
  const std::vector<int>& key = FDecider->LookupKey();
  if (key.empty() || rows.empty()) return -1;
  // The key values, in order, in the room for writing rows again.
  std::vector<TUniParam*> values;
  for (int c : key) values.push_back(FParams[static_cast<size_t>(c)]);
  FBuffer.Place(slot, rows, values);
  return FDecider->CountStored(PoolSession(), values, static_cast<int>(FBuffer.Scratch()),
                               static_cast<int>(rows.size()));
}

void TBatchOperateExecutor::Resolve(const TSlot& slot, const TBatchResult& result) {
  // The rows refused alone are not in the table whatever became of the
  // commit.
  const std::vector<int64_t> aside = slot.AsideRows();
  std::vector<char> refused(static_cast<size_t>(slot.Rows()), 0);
  for (const TRowError& e : result.RowErrors) refused[static_cast<size_t>(aside[static_cast<size_t>(e.Row)])] = 1;
  std::vector<int64_t> written;
  for (int64_t k = 0; k < slot.Rows(); ++k)
    if (!refused[static_cast<size_t>(k)]) written.push_back(k);
  for (const TRowError& e : result.RowErrors) {
    const int64_t k = aside[static_cast<size_t>(e.Row)];
    Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], RowMessage(e.Message));
  }
  if (written.empty()) return;
  if (FPlan.BoundToLogon) {
    // Committed or not, the table went with the session.
    DestinationLost(slot, result.Error);
    return;
  }
  const TCommitFate fate = FDecider->Decide(PoolSession(), {result.Xid, result.Prepared, result.Error},
                                            static_cast<int64_t>(written.size()),
                                            [&] { return CountFound(slot, written); });
  LogNotes();
  if (fate == TCommitFate::Committed) return;
  if (fate == TCommitFate::NotCommitted) {
    if (FPlan.RunAgain) {
      Isolate(slot, written, TUniErrorKind::Other);
    } else {
      for (int64_t k : written)
        Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)],
               RowMessage("The row was not committed: the server did not commit its transaction (" + result.Error +
                          "); not written again, since the table's triggers would fire again."));
    }
    return;
  }
  ReportPerhaps(slot, written, "the server's answer to the commit was lost: " + result.Error, result.Xid);
}

void TBatchOperateExecutor::Drain() {
  while (!FBuffer.Sealed().empty()) SettleOldest();
}

void TBatchOperateExecutor::AbandonRest(const std::string& why) noexcept {
  // Nothing more is sent: the batches that ran are settled as they ended
  // (the pool closed tells their outcomes), and the rows of the batch being
  // filled are rejected.
  FPool.Close();
  while (!FBuffer.Sealed().empty()) {
    try {
      SettleOldest();
    } catch (...) {
      // told as perhaps committed
    }
  }
  try {
    TSlot& slot = FBuffer.Filling();
    for (int64_t k = 0; k < slot.Rows(); ++k)
      Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], "Not written: " + why);
  } catch (...) {
  }
  FBuffer.DropFilling();
}

void TBatchOperateExecutor::RejectOversizeRow(int64_t row) {
  // Sent, the row would make the server drop the connection and every row
  // after it would fail: it is rejected alone, and the batch goes on
  // without it.
  TSlot& slot = FBuffer.Filling();
  const std::vector<std::string> record = slot.Records.TakeRecord();
  FBuffer.NullPosition(FBuffer.Base() + slot.Count);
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
    FBuffer.Filling().Records.DropRecord();
    FRowOpen = false;
  }
  if (FPool.Stopped()) FRunStopped = true;
  if (FRunStopped) {
    // The run was stopped: the rows still held are not written.
    BeginReport();
    AbandonRest(TSessionPool::kStoppedText);
    EndReport();
    return;
  }
  // No batch follows for now: every sealed batch is settled.
  BeginReport();
  try {
    SealBatch();
    Drain();
  } catch (const std::exception& e) {
    AbandonRest(e.what());
    RaiseWithReport(e);
  }
  // The writer numbers its rows from 0 again.
  SessionTableNumbersRestart();
  EndReport();
}
