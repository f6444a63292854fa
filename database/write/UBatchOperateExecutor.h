// Writes rows in array-bound batches: one INSERT executed for a whole batch
// of rows, each batch all or nothing in its own transaction. The values go
// straight into the statement's parameter arrays, whose buffers are reused
// from batch to batch. Rows per batch follow the width of a row (1000 for up
// to 19 weight units, down to 100 from 50; a date column weighs 2, a
// large-object column 5, any other 1) and a batch is also cut short before
// its statement would exceed the packet limit (the server's largest packet)
// or its share of the bytes all batches may hold; a row that alone exceeds
// the packet limit is rejected without being sent.
//
// The rows of a batch go to the server in parts while the rest of the batch
// is still being read and converted. Batches run on the writer's session
// pool (TSessionPool): side by side on several sessions of the server where
// the destination allows it (an InnoDB table every session sees), committed
// in the order of the rows, so that the outcome is that of batches run one
// after the other; for a table with an auto-increment column the rows of a
// batch reach the server after those of the batches before it. The
// parameter arrays hold a batch per session, the one being filled, and room
// for writing a failed batch's rows again.
//
// Where the plan lets rows go out of order (TWritePlan), a row whose unique
// key repeats one of the rows written shortly before it (a duplicate, most
// likely) is not put in the batch's statement: it is written on its own
// after the others, in the same transaction, so that a file with repeated
// keys does not make whole batches fail. A batch that fails all the same is
// undone and its bad rows are found by TBadRowFinder, in the order of the
// rows. A batch whose commit got no answer is decided by the server, never
// guessed (TCommitDecider): committed rows are counted written, rows not
// committed are written again (or, where the plan forbids running rows
// again, rejected), and rows that cannot be decided are named "Perhaps
// committed", never written again nor rejected, and the work fails. A
// destination that lives in the logon's session (a temporary table) goes
// with it: when that session is lost the work fails, its rows not written
// are rejected and those committed to it are named lost.
//
// While it waits for the server it asks the wait check (see
// TDataWriter::SetWaitCheck); once the run is stopped, the statements that
// run are ended and every row not committed is rejected ("Not written: the
// run was stopped"), never counted as written.
//
// The rows are held in a TBatchBuffer, which counts the bytes they take:
// they keep to the buffer bound (WriteBufferMB) give or take the row being
// written, since when the buffer holds more the oldest batches are settled
// before the next row is taken. A row larger than a batch's share of the
// bound goes in a batch of its own and is held three times while it is
// written (its parameters, its record, the statement that sends it, or its
// text for the rejected-rows file): it moves between batches and places
// uncopied.
//
// The rows a call rejects are reported together: the call raises
// ERowsRejected with "Write error at index: " and their numbers, their text
// for the rejected-rows file and one error line for each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "UBatchBuffer.h"
#include "UBatchParts.h"
#include "UDBWriteExecutor.h"
#include "UKeyWindow.h"
#include "USessionPool.h"
#include "UUniQuery.h"

class TBatchOperateExecutor : public TDBWriteExecutor {
public:
  TBatchOperateExecutor();
  ~TBatchOperateExecutor() override;

  void BeforeWork() override;
  void AfterWork() override;
  void NewRow() override;
  void SetValue(int64_t row, int column, std::string_view value) override;
  void Write(int64_t row) override;
  void Flush() override;
  // The bound may be set after BeforeWork: the buffer follows it.
  void SetBufferBytes(int64_t bytes) override {
    TDBWriteExecutor::SetBufferBytes(bytes);
    FBuffer.SetBound(bytes);
  }

  // Rows per batch for a row of the given column types.
  static int BatchSizeFor(const std::vector<TFieldType>& types);
  // Rows of one transaction (a few batches) for a batch size.
  static int TransactionRowsFor(int batchSize);
  // Rows per part sent ahead for a transaction's rows (at most a batch).
  static int PartSizeFor(int transactionRows);
  int64_t TransactionRows() const override { return FTransactionRows; }

  // Bound bytes of values one batch statement may carry (the packet limit
  // less the statement's own bytes, and the batch's share of the buffer
  // bound); 0 for no limit.
  int64_t ByteLimit() const;
  // Rows buffered and not yet settled.
  int64_t BufferedRows() const { return FBuffer.BufferedRows(); }
  // Bytes the buffer holds now (see above), and the most it held since
  // BeforeWork.
  int64_t HeldBytes() const { return FBuffer.HeldBytes(); }
  int64_t PeakHeldBytes() const { return FBuffer.PeakHeldBytes(); }
  // Sessions the batches run on (after BeforeWork).
  int SessionCount() const { return FPool.SessionCount(); }

private:
  using TSlot = TBatchBuffer::TSlot;
  void SendPart();
  // Makes sure a batch is open on the pool for the slot being filled:
  // false when the run was stopped while it waited for a session.
  bool BeginBatch();
  void SealBatch();
  void SettleOldest();
  void Settle(const TSlot& slot, const TBatchResult& result);
  void Drain();
  // After a failure nothing more is sent: see the .cpp.
  void AbandonRest(const std::string& why) noexcept;
  void ClosePipeline() noexcept;
  void LogNotes();
  // Finds the bad rows of a failed batch (record indices of slot) and
  // writes the others.
  void Isolate(const TSlot& slot, const std::vector<int64_t>& rows, TUniErrorKind kind);
  // A batch whose commit got no answer.
  void Resolve(const TSlot& slot, const TBatchResult& result);
  // Rows of slot (record indices) found in the table by key, the values
  // compared as the table stores them: -1 where that cannot be exact (no
  // key the rows give, a null in it, a trigger on the table).
  int64_t CountFound(const TSlot& slot, const std::vector<int64_t>& rows);
  void ReportPerhaps(const TSlot& slot, const std::vector<int64_t>& rows, const std::string& why,
                     const std::string& transaction = {});
  // The pool's sessions, for the decider's questions.
  TCommitDecider::TOnSession PoolSession();
  // The logon's session is gone, and the destination that lived in it (a
  // temporary table) with it: the rows of slot and every row not yet
  // settled are rejected, the rows committed to it are named lost, and
  // the work fails.
  void DestinationLost(const TSlot& slot, const std::string& why);
  std::string RowMessage(const std::string& message) const;
  void KeyHashes(int position, uint64_t* out) const;
  void RejectOversizeRow(int64_t row);
  // Settles the oldest batches, then the one being filled, while the
  // buffer holds more than its bound.
  void MakeRoom();
  void Bind(int64_t position, int column, std::string_view value);
  void OpenPool();
  // Opens the pool when it is closed; when it cannot be opened the rows
  // not yet written are rejected (those of sealed batches as their
  // outcomes say) and false is returned.
  bool EnsurePool();

  std::vector<TFieldType> FParamTypes;
  std::vector<TUniParam*> FParams;
  std::vector<int64_t> FParamUses;  // per column: the placeholders that send its value
  int64_t FNullRowBytes = 0;        // bytes of a row of nulls: one per placeholder
  std::vector<std::vector<int>> FKeys;  // per usable unique key: its columns
  std::vector<uint64_t> FHashes;        // the open row's key hashes
  TKeyWindow FWindow;
  bool FSetAside = false;  // rows whose key was seen shortly before are set aside
  TBatchBuffer FBuffer;
  TBatchParts FParts;
  TSessionPool FPool;
  int64_t FPartSize = 0;       // rows per part
  int64_t FTransactionRows = 0;  // rows per transaction
  bool FRowOpen = false;       // a row was started and not yet written
  bool FRunStopped = false;    // the run was stopped: no row is written any more

  int64_t FRowBytes = 0;       // value bytes of the open row
};
