#include "UBatchOperateExecutor.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "UDestTableInfo.h"
#include "UDBKindUtils.h"
#include "ULostCommit.h"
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

// Attempts in all for a row alone that meets a conflict.
constexpr int kConflictAttempts = 4;

// Rows whose keys are remembered to find repeated keys.
constexpr size_t kKeyWindowRows = 1 << 16;

// A value is held three times while its batch is buffered: in the
// parameter arrays, in the record list that can write it again, and in the
// statement the client library builds while the batch is sent. A batch
// carries bound bytes of a third of its share of the buffer bound.
constexpr int64_t kCopiesPerValue = 3;

// Texts up to this size keep their memory when their batch is settled, so
// that rows of small values allocate nothing; larger ones give it back when
// their slot holds more than its share.
constexpr int64_t kKeepTextBytes = 256;

// Bound bytes of values a batch may carry when parts batches (and the rows
// written again) share the bound of bytes.
int64_t ByteShare(int64_t bytes, int64_t parts) { return std::max<int64_t>(1, bytes / (kCopiesPerValue * parts)); }

const char* const kLimitReached = "Not written: the error limit was reached";
// The number of a row that a part did not run.
constexpr int kNotRun = -2;

// Bad rows are dense in a failed batch once at least kDenseBadRows were
// found and they are at least one in kDenseShare of the rows settled so
// far: halving would then cost more transactions (each with its commit)
// than writing the rest one statement each in one transaction. A failed
// piece of at most kSinglesPiece rows is written one statement each too.
constexpr int64_t kDenseBadRows = 2;
constexpr int64_t kDenseShare = 32;
constexpr int kSinglesPiece = 16;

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
  for (int slot : FSealed) undone += FSlots[static_cast<size_t>(slot)].Rows();
  FPool.Close();
  LogNotes();
  FSealed.clear();
  for (TSlot& slot : FSlots) slot.Clear();
  FStatements.clear();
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
  for (TUniParam* p : FHolders) p->ReleaseTexts(0, p->ValueCount(), 0);
  for (TSlot& slot : FSlots) slot.Records.ReleaseTexts(0);
  EndReport();
}

int64_t TBatchOperateExecutor::BufferedRows() const {
  int64_t n = 0;
  for (const TSlot& slot : FSlots) n += slot.Rows();
  return n;
}

int64_t TBatchOperateExecutor::HeldBytes() const {
  int64_t n = 0;
  for (const TUniParam* p : FHolders) n += p->HeldTextBytes();
  for (const TSlot& slot : FSlots) n += slot.Records.HeldTextBytes();
  // The statements of the batches sent and not yet settled.
  for (int k : FSealed) n += FSlots[static_cast<size_t>(k)].Bytes;
  if (FSent > 0 && !FSlots.empty()) n += FSlots[static_cast<size_t>(FFill)].Bytes;
  return n;
}

void TBatchOperateExecutor::NoteHeld() { FPeakHeld = std::max(FPeakHeld, HeldBytes()); }

int64_t TBatchOperateExecutor::SlotShare() const {
  if (FBufferBytes <= 0 || FSlots.empty()) return -1;
  // The arrays' and the record list's copies of a batch's values.
  return (kCopiesPerValue - 1) * ByteShare(FBufferBytes, static_cast<int64_t>(FSlots.size() + 1));
}

void TBatchOperateExecutor::Release(int64_t first, TRecordList* records) {
  const int64_t share = SlotShare();
  if (share < 0) return;
  const int at = static_cast<int>(first), count = static_cast<int>(FTransactionRows);
  int64_t held = records ? records->HeldTextBytes() : 0;
  for (const TUniParam* p : FHolders) held += p->HeldTextBytes(at, count);
  // The large texts first; every text when the small ones still hold more.
  for (const int64_t keep : {kKeepTextBytes, int64_t{0}}) {
    if (held <= share) return;
    for (TUniParam* p : FHolders) held -= p->ReleaseTexts(at, count, keep);
    if (records) held -= records->ReleaseTexts(keep);
  }
}

void TBatchOperateExecutor::MakeRoom() {
  while (HeldBytes() > FBufferBytes && !FSealed.empty()) SettleOldest();
  if (HeldBytes() > FBufferBytes && Filling().Rows() > 0) {
    SealBatch();
    while (HeldBytes() > FBufferBytes && !FSealed.empty()) SettleOldest();
  }
}

int64_t TBatchOperateExecutor::ByteLimit() const {
  int64_t limit = 0;
  if (FPacketLimit > 0) limit = std::max<int64_t>(1, FPacketLimit - StatementOverhead(FNullRowBytes));
  if (FBufferBytes > 0 && !FSlots.empty()) {
    // Every slot's batch, and the rows written again, share the bound.
    const int64_t share = ByteShare(FBufferBytes, static_cast<int64_t>(FSlots.size() + 1));
    limit = limit > 0 ? std::min(limit, share) : share;
  }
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
  FHolders.clear();
  for (TUniParam* p : FParams)
    if (std::find(FHolders.begin(), FHolders.end(), p) == FHolders.end()) FHolders.push_back(p);
  FNullRowBytes = static_cast<int64_t>(FQuery->ParamPositions().size());
  FBatchSize = BatchSizeFor(FParamTypes);
  FTransactionRows = TransactionRowsFor(FBatchSize);
  // The share of the buffer bound a slot's batch may carry (see ByteLimit).
  const int64_t share = FBufferBytes > 0 ? ByteShare(FBufferBytes, std::max(FWriteSessions, 1) + 2) : 0;
  NoteWriteSetLimits(FTransactionRows, share);
  FTransactionRows = WriteSetRows(FTransactionRows);
  FPartSize = PartSizeFor(static_cast<int>(FTransactionRows));
  // The unique keys whose every column the rows give.
  FKeys.clear();
  if (FDestTable) {
    for (const auto& key : FDestTable->UniqueKeys) {
      std::vector<int> columns;
      for (const std::string& name : key) {
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i)
          if (SameText(FFieldNames->Strings(i), name)) found = i;
        if (found < 0) {
          columns.clear();
          break;
        }
        columns.push_back(found);
      }
      if (!columns.empty()) FKeys.push_back(std::move(columns));
    }
  }
  FHashes.assign(FKeys.size(), 0);
  // Where order shows, no row is set aside.
  FSetAside = !FKeys.empty() && !FPlan.KeepOrder;
  FWindow.Reset(FSetAside ? kKeyWindowRows : 0, FKeys.size());
  // A slot of the arrays for each session's batch, one for the batch being
  // filled, and room to write a failed batch's rows again.
  FSlots.assign(static_cast<size_t>(std::max(FWriteSessions, 1) + 1), TSlot());
  FQuery->Params().SetArraySize(static_cast<int>(FSlots.size() + 1) * FTransactionRows);
  FScratch = static_cast<int64_t>(FSlots.size()) * FTransactionRows;
  FQuery->Prepare();
  OpenPool();
  for (TSlot& slot : FSlots) slot.Records.SetFieldCount(n);
  FSealed.clear();
  FFill = 0;
  FBase = 0;
  FSent = 0;
  FBatchBytes = FRowBytes = 0;
  FRowOpen = false;
  FPeakHeld = 0;
}

void TBatchOperateExecutor::OpenPool() {
  if (!FQuery->Connection() || !FQuery->Connection()->Connected()) throw Exception("The connection was closed");
  TUniConnection& conn = *FQuery->Connection();
  if (!FQuery->Prepared()) FQuery->Prepare();
  FStatements.clear();
  FStatements.resize(static_cast<size_t>(std::max(FWriteSessions, 1)));
  FPool.SetTwoPhase(WantsTwoPhaseCommit(FDestTable, *FFieldNames, *FSqlCreator));
  FPool.SetWaitCheck(WaitCheck());
  FPool.Open(conn, FPlan.Sessions, FPlan.Sessions > 1, FPlan.KeepOrder, [this](TUniConnection& twin, int session) {
    // Preparing there tells whether the session sees the table. (Session 0
    // is the logon's, whose statement is the query's own, unless a new
    // session took its place.)
    FStatements[static_cast<size_t>(session)] = FQuery->PrepareOn(twin);
  });
  LogNotes();
}

bool TBatchOperateExecutor::EnsurePool() {
  if (FPool.IsOpen()) return true;
  // The batches the pool ran are settled first, as they ended.
  while (!FSealed.empty()) SettleOldest();
  std::string why;
  try {
    OpenPool();
    return true;
  } catch (const std::exception& e) {
    why = e.what();
  }
  // Nothing can be written: the sealed batches are settled as they ended,
  // and the rows of the batch being filled are rejected.
  while (!FSealed.empty()) SettleOldest();
  TSlot& slot = Filling();
  for (int64_t k = 0; k < slot.Rows(); ++k)
    Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], "Not written: " + why);
  slot.Clear();
  FSent = 0;
  FBatchBytes = 0;
  return false;
}

void TBatchOperateExecutor::NullPosition(int64_t position) {
  for (TUniParam* p : FParams) p->SetNull(static_cast<int>(position));
}

void TBatchOperateExecutor::NewRow() {
  // A row that was started but never written (its reading or a value
  // failed) is dropped: its position is filled again by this row.
  TSlot& slot = Filling();
  if (FRowOpen) slot.Records.DropRecord();
  slot.Records.NewRecord();
  NullPosition(FBase + slot.Count);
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
  TSlot& slot = Filling();
  slot.Records.SetValue(column, value);
  Bind(FBase + slot.Count, column, value);
  if (FPacketLimit > 0 || FBufferBytes > 0) {
    const size_t k = static_cast<size_t>(column);
    FRowBytes += FParamUses[k] * (BoundBytes(*FParams[k], static_cast<int>(FBase + slot.Count)) - 1);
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
  NoteHeld();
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
    if (Filling().Rows() > 0 && byteLimit > 0 && FBatchBytes + FRowBytes > byteLimit) {
      // The batch would grow too large with this row: the rows before it go
      // now, and the row becomes the first of the next batch.
      TSlot& from = Filling();
      const std::vector<std::string> current = from.Records.GetRecord(from.Records.LastIndex());
      from.Records.DropRecord();
      const int position = static_cast<int>(FBase + from.Count);
      const int64_t rowBytes = FRowBytes;
      try {
        SealBatch();
      } catch (...) {
        failure = std::current_exception();
      }
      TSlot& to = Filling();
      to.Records.NewRecord();
      for (size_t c = 0; c < current.size(); ++c) to.Records.SetValue(static_cast<int>(c), current[c]);
      for (TUniParam* p : FParams) MovePosition(*p, position, static_cast<int>(FBase + to.Count));
      FRowBytes = rowBytes;
    }
    TSlot& slot = Filling();
    int position = static_cast<int>(FBase + slot.Count);
    bool aside = false;
    if (FSetAside) {
      KeyHashes(position, FHashes.data());
      aside = FWindow.AnySeen(FHashes.data());
      FWindow.Add(FHashes.data());
    }
    if (aside) {
      // Likely a duplicate: written on its own, after the batch's statement.
      const int to = static_cast<int>(FBase + FTransactionRows - 1 - slot.AsideCount);
      for (TUniParam* p : FParams) MovePosition(*p, position, to);
      position = to;
      ++slot.AsideCount;
    } else {
      ++slot.Count;
    }
    slot.Numbers.push_back(row);
    slot.Positions.push_back(position);
    slot.Aside.push_back(aside ? 1 : 0);
    slot.Bytes += FRowBytes;
    FBatchBytes += FRowBytes;
    if (failure) std::rethrow_exception(failure);
    if (slot.Rows() >= FTransactionRows) {
      // The batch is full: its last rows go and it is sealed; the next batch
      // is filled in the next slot while it runs.
      SealBatch();
    } else if (slot.Count - FSent >= FPartSize) {
      // The server runs these rows while the next ones are read.
      SendPart();
    }
    NoteHeld();
    if (FBufferBytes > 0 && HeldBytes() > FBufferBytes) MakeRoom();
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

TSessionPool::TPart TBatchOperateExecutor::ArrayPart(int first, int count) {
  return [this, first, count](TUniConnection&, int session) {
    TSessionStep r;
    TUniDriverStatement* statement = FStatements[static_cast<size_t>(session)].get();
    r.Rows = statement ? FQuery->ExecuteRange(*statement, first, count) : FQuery->ExecuteRange(first, count);
    return r;
  };
}

TSessionPool::TPart TBatchOperateExecutor::SinglesPart(std::vector<int> positions, bool alone, int64_t mayReject) {
  // Each row a statement of its own; one the server refuses without
  // ending the transaction is told, and the others go on. Beside other
  // batches a lock wait is the batch's (it may have met another session's
  // rows); alone it is the row's (another client holds the lock), and once
  // mayReject rows are refused (below 0: no limit) the rows after one that
  // waited are not run. A deadlock is always the batch's.
  return [this, positions = std::move(positions), alone, mayReject](TUniConnection& c, int session) {
    TSessionStep r;
    TUniDriverStatement* statement = FStatements[static_cast<size_t>(session)].get();
    for (size_t i = 0; i < positions.size(); ++i) {
      try {
        r.Rows += statement ? FQuery->ExecuteRange(*statement, positions[i], 1) : FQuery->ExecuteRange(positions[i], 1);
      } catch (const EUniError& e) {
        const bool waited = e.Kind() == TUniErrorKind::LockWaitTimeout;
        if ((waited && !alone) || e.Kind() == TUniErrorKind::Deadlock || !c.ServerInTransaction()) throw;
        r.RowErrors.push_back({static_cast<int64_t>(i), e.ErrorCode(), e.Kind(), e.what()});
        if (waited && mayReject >= 0 && static_cast<int64_t>(r.RowErrors.size()) >= mayReject) {
          for (size_t j = i + 1; j < positions.size(); ++j)
            r.RowErrors.push_back({static_cast<int64_t>(j), kNotRun, TUniErrorKind::Other, kLimitReached});
          break;
        }
      }
    }
    return r;
  };
}

void TBatchOperateExecutor::SendPart() {
  TSlot& slot = Filling();
  if (slot.Count <= FSent || FRunStopped || FPool.Stopped()) return;
  if (!EnsurePool()) return;
  if (!FPool.BatchOpen()) {
    // A new batch needs a session: the oldest batch's outcome is taken
    // first when every session runs one.
    while (!FPool.CanBegin() && !FSealed.empty()) SettleOldest();
    if (FPool.Stopped()) return;  // stopped while it waited
    FPool.Begin(FFill);
  }
  FPool.Part(ArrayPart(static_cast<int>(FBase + FSent), static_cast<int>(Filling().Count - FSent)));
  FSent = Filling().Count;
  NoteHeld();
}

void TBatchOperateExecutor::SealBatch() {
  TSlot& slot = Filling();
  if (slot.Rows() == 0 || FRunStopped || FPool.Stopped()) return;
  SendPart();
  if (slot.Rows() == 0 || FPool.Stopped() || !EnsurePool()) return;
  if (slot.AsideCount > 0) {
    if (!FPool.BatchOpen()) {
      while (!FPool.CanBegin() && !FSealed.empty()) SettleOldest();
      if (FPool.Stopped()) return;
      FPool.Begin(FFill);
    }
    std::vector<int> positions;
    for (size_t k = 0; k < slot.Aside.size(); ++k)
      if (slot.Aside[k]) positions.push_back(slot.Positions[k]);
    FPool.Part(SinglesPart(std::move(positions), false, -1));
  }
  FPool.Seal();
  FSealed.push_back(FFill);
  FFill = (FFill + 1) % static_cast<int>(FSlots.size());
  FBase = static_cast<int64_t>(FFill) * FTransactionRows;
  FSent = 0;
  FBatchBytes = 0;
  // The next slot still holds the oldest batch: its outcome is taken now.
  if (!FSealed.empty() && FSealed.front() == FFill) SettleOldest();
}

std::string TBatchOperateExecutor::RowMessage(const std::string& message) const {
  return FSqlCreator->GetInsertSql() + "\r\n" + message;
}

void TBatchOperateExecutor::SettleOldest() {
  if (FSealed.empty()) return;
  const TBatchResult result = FPool.TakeOldest();
  LogNotes();
  const int index = FSealed.front();
  FSealed.pop_front();
  TSlot& slot = FSlots[static_cast<size_t>(index)];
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
    slot.Clear();
    Release(static_cast<int64_t>(index) * FTransactionRows, &slot.Records);
    ReportPerhapsCommitted(numbers, texts, std::string("the batch's outcome could not be taken: ") + e.what());
    throw;
  }
  slot.Clear();
  Release(static_cast<int64_t>(index) * FTransactionRows, &slot.Records);
}

void TBatchOperateExecutor::Settle(const TSlot& slot, const TBatchResult& result) {
  // The rows written on their own are numbered in their order in the
  // slot.
  std::vector<int64_t> aside;
  for (size_t k = 0; k < slot.Aside.size(); ++k)
    if (slot.Aside[k]) aside.push_back(static_cast<int64_t>(k));
  if (result.Outcome == TBatchOutcome::Committed) {
    for (const TRowError& e : result.RowErrors) {
      const int64_t k = aside[static_cast<size_t>(e.Row)];
      Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], RowMessage(e.Message));
    }
    return;
  }
  std::vector<int64_t> all(static_cast<size_t>(slot.Rows()));
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int64_t>(k);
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
  if (result.AtCommit && result.ErrorKind == TUniErrorKind::LockWaitTimeout) {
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
  std::vector<std::pair<int64_t, std::string>> rejected;  // record index, message
  std::vector<int64_t> perhaps;
  std::string perhapsWhy;
  bool stop = false;     // the error limit was reached on a row that waited
  int64_t settled = 0;   // rows found good or bad so far
  const int64_t allowance = ErrorAllowanceNow();
  // How many more rows may be rejected now (below 0: no limit).
  auto mayReject = [&]() -> int64_t {
    if (allowance < 0) return -1;
    return std::max<int64_t>(0, allowance - static_cast<int64_t>(rejected.size()) - RowsInReport());
  };
  const std::string stoppedText = std::string("Not written: ") + TSessionPool::kStoppedText;
  auto limitReached = [&](const std::vector<int64_t>& part) {
    for (int64_t k : part) rejected.emplace_back(k, kLimitReached);
  };
  auto perhapsCommitted = [&](const std::vector<int64_t>& part, const std::string& why) {
    perhaps.insert(perhaps.end(), part.begin(), part.end());
    perhapsWhy = why;
  };
  // Rows copied, in order, to the room for writing rows again.
  auto place = [&](const std::vector<int64_t>& part) {
    for (size_t i = 0; i < part.size(); ++i)
      for (TUniParam* p : FParams)
        MovePosition(*p, slot.Positions[static_cast<size_t>(part[i])], static_cast<int>(FScratch + static_cast<int64_t>(i)));
  };
  // A run whose commit's answer was lost, as the server decides it; one it
  // did not commit runs again.
  auto decide = [&](TBatchResult r, const std::function<TBatchResult()>& again) {
    for (int lost = 0; r.Outcome == TBatchOutcome::Unknown && lost < kConflictAttempts; ++lost) {
      const TBatchOutcome decided = FPool.DecideLost(r);
      LogNotes();
      if (decided != TBatchOutcome::Failed) {
        r.Outcome = decided;
        break;
      }
      r = again();
      LogNotes();
    }
    return r;
  };
  // The rows as one statement in a transaction of its own.
  auto run = [&](const std::vector<int64_t>& part) {
    place(part);
    TBatchResult r = FPool.RunAlone(ArrayPart(static_cast<int>(FScratch), static_cast<int>(part.size())));
    LogNotes();
    // A row alone that meets a conflict with what others wrote meanwhile (a
    // deadlock, a cluster's certification, a transaction the server ended)
    // is not at fault: it is tried again a few times.
    for (int attempt = 1; part.size() == 1 && attempt < kConflictAttempts && r.Outcome == TBatchOutcome::Failed &&
                          (r.ErrorKind == TUniErrorKind::Deadlock || r.ErrorKind == TUniErrorKind::WriteConflict ||
                           r.ErrorKind == TUniErrorKind::TransactionEnded);
         ++attempt) {
      r = FPool.RunAlone(ArrayPart(static_cast<int>(FScratch), 1));
      LogNotes();
    }
    // A row alone whose session was lost before its commit is tried once
    // more on a session that lives: it fails again only when its statement
    // is what gets no answer.
    if (part.size() == 1 && r.Outcome == TBatchOutcome::Failed && r.Lost && !FPool.Stopped()) {
      r = FPool.RunAlone(ArrayPart(static_cast<int>(FScratch), 1));
      LogNotes();
    }
    return decide(r, [&] { return FPool.RunAlone(ArrayPart(static_cast<int>(FScratch), static_cast<int>(part.size()))); });
  };
  // One row in a transaction of its own.
  auto alone = [&](int64_t k) {
    if (stop) {
      rejected.emplace_back(k, kLimitReached);
      return;
    }
    if (FPool.Stopped()) {
      rejected.emplace_back(k, stoppedText);
      return;
    }
    const TBatchResult r = run({k});
    ++settled;
    if (r.Outcome == TBatchOutcome::Committed) return;
    if (r.Outcome == TBatchOutcome::Unknown) {
      perhapsCommitted({k}, r.Error);
      return;
    }
    if (FPool.Stopped()) {
      rejected.emplace_back(k, stoppedText);
      return;
    }
    if (r.Lost) {
      rejected.emplace_back(k, RowMessage("The statement got no answer in time, or the connection broke (" + r.Error + ")"));
      return;
    }
    rejected.emplace_back(k, RowMessage(r.Error));
    if (r.ErrorKind == TUniErrorKind::LockWaitTimeout && mayReject() == 0) stop = true;
  };
  // The rows one statement each, in order, in one transaction: a refused
  // statement undoes only itself. Where a statement ends the transaction
  // instead (a deadlock, a lock wait that undoes it, a lost session), each
  // row is written alone.
  auto singles = [&](const std::vector<int64_t>& part) {
    if (part.empty()) return;
    if (stop) {
      limitReached(part);
      return;
    }
    if (FPool.Stopped()) {
      for (int64_t k : part) rejected.emplace_back(k, stoppedText);
      return;
    }
    place(part);
    std::vector<int> positions(part.size());
    for (size_t i = 0; i < part.size(); ++i) positions[i] = static_cast<int>(FScratch + static_cast<int64_t>(i));
    const TBatchResult r = decide(FPool.RunAlone(SinglesPart(positions, true, mayReject())),
                                  [&] { return FPool.RunAlone(SinglesPart(positions, true, mayReject())); });
    LogNotes();
    if (r.Outcome == TBatchOutcome::Committed) {
      for (const TRowError& e : r.RowErrors) {
        const int64_t k = part[static_cast<size_t>(e.Row)];
        if (e.Code == kNotRun) {
          rejected.emplace_back(k, kLimitReached);
          stop = true;
        } else {
          rejected.emplace_back(k, RowMessage(e.Message));
        }
      }
      settled += static_cast<int64_t>(part.size());
    } else if (r.Outcome == TBatchOutcome::Unknown) {
      perhapsCommitted(part, r.Error);
    } else {
      for (int64_t k : part) alone(k);
    }
  };
  // Pieces of rows in row order, each written as one statement; a failed
  // piece is halved. Once bad rows are dense, or where a failed piece may not
  // run again, the rest are written one statement each.
  std::deque<std::vector<int64_t>> pieces;
  std::vector<int64_t> together, aside;
  for (int64_t k : rows) (slot.Aside[static_cast<size_t>(k)] ? aside : together).push_back(k);
  if (!together.empty()) pieces.push_back(std::move(together));
  auto rest = [&](std::vector<int64_t> part) {
    for (const std::vector<int64_t>& p : pieces) part.insert(part.end(), p.begin(), p.end());
    pieces.clear();
    return part;
  };
  // A lock another client holds: each row waits once, in one transaction.
  if (kind == TUniErrorKind::LockWaitTimeout && !pieces.empty()) singles(rest({}));
  while (!pieces.empty()) {
    std::vector<int64_t> part = std::move(pieces.front());
    pieces.pop_front();
    const int64_t bad = static_cast<int64_t>(rejected.size());
    if (stop) {
      limitReached(part);
    } else if (FPool.Stopped()) {
      for (int64_t k : part) rejected.emplace_back(k, stoppedText);
    } else if (!FPlan.RunAgain || (bad >= kDenseBadRows && bad * kDenseShare >= settled)) {
      singles(rest(std::move(part)));
    } else if (part.size() > static_cast<size_t>(FBatchSize)) {
      // A statement carries at most a batch.
      const auto half = part.begin() + static_cast<std::ptrdiff_t>(part.size() / 2);
      pieces.emplace_front(half, part.end());
      pieces.emplace_front(part.begin(), half);
    } else if (part.size() == 1) {
      alone(part[0]);
    } else {
      const TBatchResult r = run(part);
      if (r.Outcome == TBatchOutcome::Committed) {
        settled += static_cast<int64_t>(part.size());
      } else if (r.Outcome == TBatchOutcome::Unknown) {
        perhapsCommitted(part, r.Error);
      } else if (r.ErrorKind == TUniErrorKind::LockWaitTimeout || part.size() <= static_cast<size_t>(kSinglesPiece)) {
        singles(part);
      } else {
        const auto half = part.begin() + static_cast<std::ptrdiff_t>(part.size() / 2);
        pieces.emplace_front(half, part.end());
        pieces.emplace_front(part.begin(), half);
      }
    }
  }
  // The rows likely repeated: their own statements, in one transaction.
  singles(aside);
  Release(FScratch, nullptr);
  std::sort(rejected.begin(), rejected.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [k, message] : rejected)
    Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], message);
  if (!perhaps.empty()) {
    std::sort(perhaps.begin(), perhaps.end());
    std::vector<int64_t> numbers;
    std::vector<std::string> texts;
    for (int64_t k : perhaps) {
      numbers.push_back(slot.Numbers[static_cast<size_t>(k)]);
      texts.push_back(BadRowText(slot.Records.GetRecord(k)));
    }
    ReportPerhapsCommitted(numbers, texts, "the server's answer to the commit was lost: " + perhapsWhy);
  }
}

int64_t TBatchOperateExecutor::CountFound(const TSlot& slot, const std::vector<int64_t>& rows) {
  const std::vector<int> key = ExactLookupKey(FDestTable, *FFieldNames, *FSqlCreator);
  if (key.empty() || rows.empty()) return -1;
  // The key values, in order, in the room for writing rows again.
  std::vector<TUniParam*> values;
  for (int c : key) values.push_back(FParams[static_cast<size_t>(c)]);
  for (size_t i = 0; i < rows.size(); ++i)
    for (TUniParam* p : values)
      MovePosition(*p, slot.Positions[static_cast<size_t>(rows[i])], static_cast<int>(FScratch + static_cast<int64_t>(i)));
  return CountStoredRows(FPool, *FSqlCreator, *FFieldNames, key, values, static_cast<int>(FScratch),
                         static_cast<int>(rows.size()));
}

void TBatchOperateExecutor::Resolve(const TSlot& slot, const TBatchResult& result) {
  // The rows refused alone are not in the table whatever became of the
  // commit.
  std::vector<int64_t> aside;
  for (size_t k = 0; k < slot.Aside.size(); ++k)
    if (slot.Aside[k]) aside.push_back(static_cast<int64_t>(k));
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
  const TBatchOutcome decided = DecideLostCommit(FPool, result, static_cast<int64_t>(written.size()),
                                                 [&] { return CountFound(slot, written); });
  LogNotes();
  if (decided == TBatchOutcome::Committed) return;
  if (decided == TBatchOutcome::Failed) {
    Isolate(slot, written, TUniErrorKind::Other);
    return;
  }
  std::vector<int64_t> numbers;
  std::vector<std::string> texts;
  for (int64_t k : written) {
    numbers.push_back(slot.Numbers[static_cast<size_t>(k)]);
    texts.push_back(BadRowText(slot.Records.GetRecord(k)));
  }
  ReportPerhapsCommitted(numbers, texts, "the server's answer to the commit was lost: " + result.Error);
}

void TBatchOperateExecutor::Drain() {
  while (!FSealed.empty()) SettleOldest();
}

void TBatchOperateExecutor::AbandonRest(const std::string& why) noexcept {
  // Nothing more is sent: the batches that ran are settled as they ended
  // (the pool closed tells their outcomes), and the rows of the batch being
  // filled are rejected.
  FPool.Close();
  while (!FSealed.empty()) {
    try {
      SettleOldest();
    } catch (...) {
      // told as perhaps committed
    }
  }
  try {
    TSlot& slot = Filling();
    for (int64_t k = 0; k < slot.Rows(); ++k)
      Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], "Not written: " + why);
    slot.Clear();
  } catch (...) {
  }
  FSent = 0;
  FBatchBytes = 0;
}

void TBatchOperateExecutor::RejectOversizeRow(int64_t row) {
  // Sent, the row would make the server drop the connection and every row
  // after it would fail: it is rejected alone, and the batch goes on
  // without it.
  TSlot& slot = Filling();
  const std::vector<std::string> record = slot.Records.GetRecord(slot.Records.LastIndex());
  slot.Records.DropRecord();
  NullPosition(FBase + slot.Count);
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
    Filling().Records.DropRecord();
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
  EndReport();
}
