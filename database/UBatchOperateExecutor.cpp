#include "UBatchOperateExecutor.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "UDestTableInfo.h"
#include "UDBKindUtils.h"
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

const char* const kLimitReached = "Not written: the error limit was reached";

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
  EndReport();
}

int64_t TBatchOperateExecutor::BufferedRows() const {
  int64_t n = 0;
  for (const TSlot& slot : FSlots) n += slot.Rows();
  return n;
}

int64_t TBatchOperateExecutor::ByteLimit() const {
  int64_t limit = 0;
  if (FPacketLimit > 0) limit = std::max<int64_t>(1, FPacketLimit - StatementOverhead(FNullRowBytes));
  if (FBufferBytes > 0 && !FSlots.empty()) {
    // Every slot's batch, and the rows written again, share the bound.
    const int64_t share = std::max<int64_t>(1, FBufferBytes / static_cast<int64_t>(FSlots.size() + 1));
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
  FNullRowBytes = static_cast<int64_t>(FQuery->ParamPositions().size());
  FBatchSize = BatchSizeFor(FParamTypes);
  FTransactionRows = TransactionRowsFor(FBatchSize);
  // The share of the buffer bound a slot may hold (see ByteLimit).
  const int64_t share =
      FBufferBytes > 0 ? std::max<int64_t>(1, FBufferBytes / static_cast<int64_t>(std::max(FWriteSessions, 1) + 2)) : 0;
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
  FWindow.Reset(FKeys.empty() ? 0 : kKeyWindowRows, FKeys.size());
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
}

void TBatchOperateExecutor::OpenPool() {
  if (!FQuery->Connection() || !FQuery->Connection()->Connected()) throw Exception("The connection was closed");
  TUniConnection& conn = *FQuery->Connection();
  if (!FQuery->Prepared()) FQuery->Prepare();
  FStatements.clear();
  FStatements.resize(static_cast<size_t>(std::max(FWriteSessions, 1)));
  const bool sideBySide = FDestTable && FDestTable->SideBySide();
  const bool ordered = !FDestTable || FDestTable->AutoIncrement;
  FPool.SetWaitCheck(WaitCheck());
  FPool.Open(conn, FWriteSessions, sideBySide, ordered, [this](TUniConnection& twin, int session) {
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
    throw Exception("TBatchOperateExecutor.SetValue " + FFieldNames->Strings(column) + "\r\n" + e.what());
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
    if (!FKeys.empty()) {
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

TSessionPool::TPart TBatchOperateExecutor::SinglesPart(std::vector<int> positions) {
  // Each row a statement of its own; one the server refuses without
  // ending the transaction is told, and the others go on.
  return [this, positions = std::move(positions)](TUniConnection& c, int session) {
    TSessionStep r;
    TUniDriverStatement* statement = FStatements[static_cast<size_t>(session)].get();
    for (size_t i = 0; i < positions.size(); ++i) {
      try {
        r.Rows += statement ? FQuery->ExecuteRange(*statement, positions[i], 1) : FQuery->ExecuteRange(positions[i], 1);
      } catch (const EUniError& e) {
        // A lock wait or a deadlock is the batch's, not the row's.
        if (e.ErrorCode() == 1205 || e.ErrorCode() == 1213 || !c.ServerInTransaction()) throw;
        r.RowErrors.push_back({static_cast<int64_t>(i), e.ErrorCode(), e.what()});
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
    FPool.Part(SinglesPart(std::move(positions)));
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
      texts.push_back(slot.Records.GetRecordText(k));
    }
    slot.Clear();
    ReportPerhapsCommitted(numbers, texts, std::string("the batch's outcome could not be taken: ") + e.what());
    throw;
  }
  slot.Clear();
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
  if (result.AtCommit && result.Code == 1205) {
    // Every row went in and the commit waited for a lock another client
    // holds (also when run alone): no row of it is at fault, and none is
    // in the table.
    for (int64_t k : all)
      Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)],
             "The row was not committed: " + result.Error);
    return;
  }
  Isolate(slot, all, result.Code);
}

void TBatchOperateExecutor::Isolate(const TSlot& slot, const std::vector<int64_t>& rows, int code) {
  std::vector<std::pair<int64_t, std::string>> rejected;  // record index, message
  std::vector<int64_t> perhaps;
  std::string perhapsWhy;
  bool stop = false;  // the error limit was reached on a row that waited
  int64_t allowance = -1;
  auto mayRejectMore = [&] {
    return allowance < 0 || allowance > static_cast<int64_t>(rejected.size()) + RowsInReport();
  };
  // Rows copied, in order, to the room for writing rows again.
  auto place = [&](const std::vector<int64_t>& part) {
    for (size_t i = 0; i < part.size(); ++i)
      for (TUniParam* p : FParams)
        MovePosition(*p, slot.Positions[static_cast<size_t>(part[i])], static_cast<int>(FScratch + static_cast<int64_t>(i)));
  };
  const std::string stoppedText = std::string("Not written: ") + TSessionPool::kStoppedText;
  std::function<void(const std::vector<int64_t>&)> bisect = [&](const std::vector<int64_t>& part) {
    if (part.empty()) return;
    if (stop) {
      for (int64_t k : part) rejected.emplace_back(k, kLimitReached);
      return;
    }
    if (FPool.Stopped()) {
      for (int64_t k : part) rejected.emplace_back(k, stoppedText);
      return;
    }
    if (part.size() > static_cast<size_t>(FBatchSize)) {
      // A statement carries at most a batch.
      const size_t half = part.size() / 2;
      bisect(std::vector<int64_t>(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(half)));
      bisect(std::vector<int64_t>(part.begin() + static_cast<std::ptrdiff_t>(half), part.end()));
      return;
    }
    place(part);
    TBatchResult r = FPool.RunAlone(ArrayPart(static_cast<int>(FScratch), static_cast<int>(part.size())));
    LogNotes();
    // A row alone that meets a conflict with what others wrote meanwhile (a
    // deadlock, a cluster's certification, a transaction the server ended)
    // is not at fault: it is tried again a few times.
    for (int attempt = 1; part.size() == 1 && attempt < kConflictAttempts && r.Outcome == TBatchOutcome::Failed &&
                          (r.Code == 1213 || r.Code == 1020 || r.Code < 0);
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
    if (r.Outcome == TBatchOutcome::Committed) return;
    if (r.Outcome == TBatchOutcome::Unknown) {
      perhaps.insert(perhaps.end(), part.begin(), part.end());
      perhapsWhy = r.Error;
      return;
    }
    if (FPool.Stopped()) {
      for (int64_t k : part) rejected.emplace_back(k, stoppedText);
      return;
    }
    if (r.Lost && part.size() == 1) {
      rejected.emplace_back(part[0], RowMessage("The statement got no answer in time, or the connection broke (" +
                                                r.Error + ")"));
      return;
    }
    if (part.size() == 1 || r.Code == 1205) {
      // Alone, or waiting for a lock that another holds: row by row.
      if (part.size() == 1) {
        rejected.emplace_back(part[0], RowMessage(r.Error));
        if (r.Code == 1205 && !mayRejectMore()) stop = true;
        return;
      }
      for (int64_t k : part) bisect({k});
      return;
    }
    const size_t half = part.size() / 2;
    bisect(std::vector<int64_t>(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(half)));
    bisect(std::vector<int64_t>(part.begin() + static_cast<std::ptrdiff_t>(half), part.end()));
  };
  allowance = ErrorAllowanceNow();
  std::vector<int64_t> together, alone;
  for (int64_t k : rows) (slot.Aside[static_cast<size_t>(k)] ? alone : together).push_back(k);
  if (code == 1205) {
    // A lock another client holds: each row waits alone.
    for (int64_t k : together) bisect({k});
  } else {
    bisect(together);
  }
  // The rows likely repeated: their own statements, in one transaction.
  if (!alone.empty() && !stop) {
    std::vector<int> positions;
    for (size_t i = 0; i < alone.size(); ++i) positions.push_back(static_cast<int>(FScratch + static_cast<int64_t>(i)));
    place(alone);
    const TBatchResult r = FPool.RunAlone(SinglesPart(std::move(positions)));
    LogNotes();
    if (r.Outcome == TBatchOutcome::Committed) {
      for (const TRowError& e : r.RowErrors) rejected.emplace_back(alone[static_cast<size_t>(e.Row)], RowMessage(e.Message));
    } else if (r.Outcome == TBatchOutcome::Unknown) {
      perhaps.insert(perhaps.end(), alone.begin(), alone.end());
      perhapsWhy = r.Error;
    } else {
      for (int64_t k : alone) bisect({k});
    }
  } else {
    for (int64_t k : alone) rejected.emplace_back(k, kLimitReached);
  }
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
      texts.push_back(slot.Records.GetRecordText(k));
    }
    ReportPerhapsCommitted(numbers, texts, "the server's answer to the commit was lost: " + perhapsWhy);
  }
}

std::vector<int> TBatchOperateExecutor::LookupKey() const {
  // A key whose values the statement converts (a date read by its format)
  // is not looked up by the bound text.
  for (const std::vector<int>& key : FKeys) {
    bool plain = true;
    for (int c : key) plain = plain && FSqlCreator->GetParamExpr(c) == ":" + FSqlCreator->GetParamName(c);
    if (plain) return key;
  }
  return {};
}

int64_t TBatchOperateExecutor::CountFound(const TSlot& slot, const std::vector<int64_t>& rows, int64_t lostThread) {
  const std::vector<int> key = LookupKey();
  if (key.empty() || rows.empty()) return -1;
  for (int64_t k : rows)
    for (int c : key)
      if (FParams[static_cast<size_t>(c)]->IsNull(slot.Positions[static_cast<size_t>(k)])) return -1;
  const std::string table = FSqlCreator->GetFullTableName();
  std::vector<std::string> names;
  for (int c : key) names.push_back(FSqlCreator->QuoteName(FFieldNames->Strings(c)));
  const TSessionStep r = FPool.Query([&](TUniConnection& conn) -> TSessionStep {
    TUniDriverConnection& d = conn.Driver();
    // The lost session's transaction ends first, so that what it did is
    // what stays.
    if (lostThread > 0) {
      try {
        d.ExecDirect("kill connection " + IntToStr(lostThread));
      } catch (const std::exception&) {
        // gone already
      }
    }
    std::string sql = "select count(*) from " + table + " where (";
    for (size_t i = 0; i < names.size(); ++i) sql += (i ? "," : "") + names[i];
    sql += ") in (";
    for (size_t n = 0; n < rows.size(); ++n) {
      const int position = slot.Positions[static_cast<size_t>(rows[n])];
      sql += n ? ",(" : "(";
      for (size_t i = 0; i < key.size(); ++i) {
        const TUniParam& p = *FParams[static_cast<size_t>(key[i])];
        if (i) sql += ",";
        switch (p.Kind(position)) {
          case TParamValueKind::Integer: sql += IntToStr(p.Integer(position)); break;
          case TParamValueKind::Float: sql += p.AsText(position); break;
          default: sql += "'" + d.EscapeString(p.Text(position)) + "'"; break;
        }
      }
      sql += ")";
    }
    // A locking read waits for whatever still holds the rows.
    sql += ") lock in share mode";
    int64_t affected = 0;
    std::unique_ptr<TUniDriverCursor> c = d.OpenDirect(sql, false, affected);
    TSessionStep s;
    s.Rows = c && c->Fetch() ? StrToInt64Def(std::string(c->Value(0)), -1) : -1;
    return s;
  });
  return r.Ok() ? r.Rows : -1;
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
  const int64_t found = CountFound(slot, written, result.ServerThreadId);
  Notice("Warning: the server's answer to a commit was lost (" + result.Error + "); " +
         (found < 0 ? std::string("its rows cannot be looked up by a key.")
                    : IntToStr(found) + " of its " + IntToStr(static_cast<int64_t>(written.size())) +
                          " rows are in the table."));
  for (const TRowError& e : result.RowErrors) {
    const int64_t k = aside[static_cast<size_t>(e.Row)];
    Reject(slot.Records.GetRecord(k), slot.Numbers[static_cast<size_t>(k)], RowMessage(e.Message));
  }
  if (found == static_cast<int64_t>(written.size())) return;  // committed
  if (found == 0) {
    // Not committed: written again.
    Isolate(slot, written, 0);
    return;
  }
  std::vector<int64_t> numbers;
  std::vector<std::string> texts;
  for (int64_t k : written) {
    numbers.push_back(slot.Numbers[static_cast<size_t>(k)]);
    texts.push_back(slot.Records.GetRecordText(k));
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
