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
// undone and its bad rows are found in few statements (halves of the batch
// tried as one statement each), so that exactly the rows that fail alone
// are rejected, each with the server's own message, in the order of the
// rows. Where bad rows are dense (both halves of a piece fail), or where the
// plan does not let a failed piece run again (triggers), the piece's rows
// are written one statement each in one transaction, a refused statement
// undoing only itself. A batch whose commit got no answer is decided by
// the server, never guessed (see ULostCommit): committed rows are counted
// written, rows not committed are written again, and rows that cannot be
// decided are named "Perhaps committed", never written again nor rejected,
// and the work fails.
//
// While it waits for the server it asks the wait check (see
// TDataWriter::SetWaitCheck); once the run is stopped, the statements that
// run are ended and every row not committed is rejected ("Not written: the
// run was stopped"), never counted as written.
//
// The bytes the buffered rows take are counted as held, not as bound: the
// texts of the parameter arrays and of the record lists by their capacity
// (what stays allocated for reuse), and the statement the client library
// builds from the rows sent. They keep to the buffer bound (WriteBufferMB)
// give or take the row being written: a batch carries a third of its share
// of the bound (a value is held in the arrays, in the record list and in the
// statement being sent), a settled batch whose texts hold more than its
// share gives their memory back, and when the whole still holds more the
// oldest batches are settled before the next row is taken.
//
// The rows a call rejects are reported together: the call raises
// ERowsRejected with "Write error at index: " and their numbers, their text
// for the rejected-rows file and one error line for each.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "UDBWriteExecutor.h"
#include "UKeyWindow.h"
#include "URecordList.h"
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
  int64_t BufferedRows() const;
  // Bytes the buffer holds now (see above), and the most it held since
  // BeforeWork.
  int64_t HeldBytes() const;
  int64_t PeakHeldBytes() const { return FPeakHeld; }
  // Sessions the batches run on (after BeforeWork).
  int SessionCount() const { return FPool.SessionCount(); }

private:
  // A batch's place in the parameter arrays and its rows, kept until its
  // outcome is taken. Rows written on their own ("aside") fill the slot
  // from its end.
  struct TSlot {
    TRecordList Records;           // in the order written
    std::vector<int64_t> Numbers;  // their numbers
    std::vector<int> Positions;    // their positions in the arrays
    std::vector<char> Aside;
    int64_t Count = 0;             // rows in the statement's part of the slot
    int64_t AsideCount = 0;
    int64_t Bytes = 0;             // bound bytes of its rows
    int64_t Rows() const { return Count + AsideCount; }
    void Clear() {
      Records.Clear();
      Numbers.clear();
      Positions.clear();
      Aside.clear();
      Count = AsideCount = Bytes = 0;
    }
  };
  TSlot& Filling() { return FSlots[static_cast<size_t>(FFill)]; }
  void SendPart();
  void SealBatch();
  void SettleOldest();
  void Settle(const TSlot& slot, const TBatchResult& result);
  void Drain();
  // After a failure nothing more is sent: see the .cpp.
  void AbandonRest(const std::string& why) noexcept;
  void ClosePipeline() noexcept;
  void LogNotes();
  // The parts the pool runs.
  TSessionPool::TPart ArrayPart(int first, int count);
  // Each row a statement of its own; alone: written while nothing runs
  // beside it (see the .cpp).
  TSessionPool::TPart SinglesPart(std::vector<int> positions, bool alone, int64_t mayReject);
  // Finds the bad rows of a failed batch (record indices of slot) and
  // writes the others.
  void Isolate(const TSlot& slot, const std::vector<int64_t>& rows, TUniErrorKind kind);
  // A batch whose commit got no answer.
  void Resolve(const TSlot& slot, const TBatchResult& result);
  // Rows of slot (record indices) found in the table by key, the values
  // compared as the table stores them: -1 where that cannot be exact (no
  // key the rows give, a null in it, a trigger on the table).
  int64_t CountFound(const TSlot& slot, const std::vector<int64_t>& rows);
  std::string RowMessage(const std::string& message) const;
  void KeyHashes(int position, uint64_t* out) const;
  void RejectOversizeRow(int64_t row);
  void NullPosition(int64_t position);
  // The bytes a slot of the arrays (or the room for rows written again)
  // may hold once its batch is settled; Release gives back what its texts
  // hold beyond that.
  int64_t SlotShare() const;
  void Release(int64_t first, TRecordList* records);
  // Settles the oldest batches, then the one being filled, while the
  // buffer holds more than its bound.
  void MakeRoom();
  void NoteHeld();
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
  std::vector<TSlot> FSlots;
  std::deque<int> FSealed;     // slots of sealed batches, oldest first
  int FFill = 0;               // the slot being filled
  int64_t FScratch = 0;        // the first position of the rows written again
  TSessionPool FPool;
  std::vector<std::unique_ptr<TUniDriverStatement>> FStatements;  // per further session
  int64_t FBase = 0;           // the first position of the slot being filled
  int64_t FSent = 0;           // rows of the batch already sent in parts
  int64_t FPartSize = 0;       // rows per part
  int64_t FTransactionRows = 0;  // rows per transaction
  bool FRowOpen = false;       // a row was started and not yet written
  bool FRunStopped = false;    // the run was stopped: no row is written any more
  int64_t FBatchBytes = 0;     // value bytes of the written rows of the batch
  int64_t FRowBytes = 0;       // value bytes of the open row
  std::vector<TUniParam*> FHolders;  // the parameters, each once
  int64_t FPeakHeld = 0;
};
