// Writes rows in array-bound batches: one INSERT executed for a whole batch
// of rows, each batch all or nothing in its own transaction. The values go
// straight into the statement's parameter arrays, whose buffers are reused
// from batch to batch. Rows per batch follow the width of a row (1000 for up
// to 19 weight units, down to 100 from 50; a date column weighs 2, a
// large-object column 5, any other 1) and a batch is also cut short before
// its statement would exceed the packet limit (the server's largest packet);
// a row that alone exceeds it is rejected without being sent.
//
// The rows of a batch go to the server in parts while the rest of the batch
// is still being read and converted (the bulk-insert pipeline's threads
// send them); the batch is still one transaction, undone when any of its
// rows fails. Batches run on up to three sessions of the server side by
// side (the pipeline's lanes; an InnoDB table of MySQL only, where a batch
// can be undone and run again), committing in the order of the rows, so
// that a batch is sent while the ones before it still run or commit; the
// outcome is that of batches run one after the other (see TUniBulkInsert).
// For a table with an auto-increment column the rows of a batch reach the
// server only after those of the batches before it, so that the numbers
// follow the rows. The parameter arrays hold a batch per lane and one more,
// the one being filled; a sealed batch's outcome is taken when its lane or
// its place in the arrays is wanted again, or by Flush: should it have
// failed, its rows are then written again row by row before any row of a
// later batch reaches the table; should its commit have failed, its rows
// are rejected.
//
// A failed batch is undone and written again row by row, so that exactly the
// rows that fail alone are rejected. The rows a call rejects are reported
// together: the call raises ERowsRejected with "Write error at index: " and
// their numbers, their text for the rejected-rows file and one error line
// for each.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "UDBWriteExecutor.h"
#include "UOneByOneExecutor.h"
#include "URecordList.h"
#include "UUniBulkInsert.h"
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
  // Rows per part sent ahead for a batch size.
  static int PartSizeFor(int batchSize);

  // Bound bytes of values one batch statement may carry (the packet limit
  // less the statement's own bytes); 0 for no limit.
  int64_t ByteLimit() const;
  // Rows buffered and not yet executed.
  int64_t BufferedRows() const;

private:
  // A batch's place in the parameter arrays and its rows, kept until its
  // outcome is taken.
  struct TSlot {
    TRecordList Records;
    int64_t FirstRow = 0;
    int64_t Count = 0;
  };
  // Sends the open batch's rows not yet sent; the first part of a batch
  // takes the oldest batch's outcome first when no lane is free.
  void SendPart();
  // Sends the rest of the open batch and seals it: the next batch is
  // filled in the next slot, whose batch's outcome is taken first.
  void SealBatch(TBulkCommit commit);
  // Takes the oldest sealed batch's outcome into the report: its rows are
  // replayed when it failed and rejected when its commit failed.
  void SettleOldest();
  // Takes the outcome of every sealed batch, then ends the pipeline's work.
  void Drain();
  // Ends the pipeline's work; rows it had to undo are logged.
  void ClosePipeline() noexcept;
  // Rejects, row by row, the rows of a batch that failed.
  void Replay(const TRecordList& records, int64_t firstRow, int64_t n);
  // The open row alone is larger than a statement may be: it is rejected
  // (ERowsRejected) and its position freed.
  void RejectOversizeRow(int64_t row);
  void NullPosition(int64_t position);
  void Bind(int64_t position, int column, std::string_view value);
  // Sets the pipeline's lanes and order for the destination table.
  void ChooseLanes();

  std::vector<TFieldType> FParamTypes;
  std::vector<TUniParam*> FParams;
  std::vector<int64_t> FParamUses;  // per column: the placeholders that send its value
  int64_t FNullRowBytes = 0;        // bytes of a row of nulls: one per placeholder
  TUniQuery FReplayQuery;
  TRecordList FRecords;        // the rows of the batch being filled
  std::vector<TSlot> FSlots;
  std::deque<int> FSealed;     // slots of sealed batches, oldest first
  int FFill = 0;               // the slot being filled
  TOneByOneExecutor FReplay;
  TUniBulkInsert FBulk;
  // The report: the rows rejected, their text and their numbers.
  int64_t FBase = 0;           // the first position of the slot being filled
  int64_t FCount = 0;          // rows in the current batch
  int64_t FSent = 0;           // rows of the batch already sent in parts
  int64_t FPartSize = 0;       // rows per part
  int64_t FFirstRow = 0;       // number of the batch's first row
  bool FRowOpen = false;       // a row was started and not yet written
  int64_t FBatchBytes = 0;     // value bytes of the written rows of the batch
  int64_t FRowBytes = 0;       // value bytes of the open row
};
