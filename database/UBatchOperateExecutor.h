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
// is still being read and converted (the bulk-insert pipeline's sender
// thread sends them); the batch is still one transaction, undone when any of
// its rows fails. The parameter arrays hold two batches: a full batch's last
// rows run while the next batch is filled in the other half, and the full
// batch is ended (its failure found and its rows replayed) when the next
// one's first part is ready, before that part is sent, or by Flush. Its
// commit opens the transaction of the next batch in the same statement and
// runs while the next batch is filled and sent, on a second session of the
// server (the pipeline's two lanes take turns); should the commit fail, the
// batch's rows are rejected when the next batch ends (or at Flush). With one
// session only, the next batch waits for the commit, and when it failed that
// batch, which had no transaction to run in, is written row by row.
//
// A failed batch is undone and written again row by row, so that exactly the
// rows that fail alone are rejected. The rows a call rejects are reported
// together: the call raises ERowsRejected with "Write error at index: " and
// their numbers, their text for the rejected-rows file and one error line
// for each.
#pragma once

#include <cstdint>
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
  int64_t BufferedRows() const { return FCount + FPendingCount; }

private:
  // Runs the first n rows as one batch; with TBulkCommit::Later its commit
  // runs while the next batch is filled.
  void ExecuteBatch(int64_t n, TBulkCommit commit);
  // Ends the batch of the given rows, whose positions have all been sent:
  // takes the commit before, then commits it (or leaves the commit to the
  // pipeline, keeping its rows) or, when it failed, replays it. Clears
  // records.
  void EndBatchOf(TRecordList& records, int64_t firstRow, int64_t n, TBulkCommit commit);
  // Sends the open batch's rows not yet sent, after ending the batch
  // before; raises the report of the rows that one rejected.
  void SendPart();
  // The full open batch, all of it sent, waits to be ended; the next one
  // is filled in the other half.
  void SetPending();
  // Ends the batch waiting to be ended, if any, into the report.
  void EndPending(TBulkCommit commit);
  // Rejects, row by row, the rows of a batch that failed.
  void Replay(const TRecordList& records, int64_t firstRow, int64_t n);
  // Takes how the commit left to the pipeline went: its rows are rejected
  // when it failed.
  void CollectCommit();
  // The open row alone is larger than a statement may be: it is rejected
  // (ERowsRejected) and its position freed.
  void RejectOversizeRow(int64_t row);
  void NullPosition(int64_t position);
  void Bind(int64_t position, int column, std::string_view value);

  std::vector<TFieldType> FParamTypes;
  std::vector<TUniParam*> FParams;
  std::vector<int64_t> FParamUses;  // per column: the placeholders that send its value
  int64_t FNullRowBytes = 0;        // bytes of a row of nulls: one per placeholder
  TUniQuery FReplayQuery;
  TRecordList FRecords;
  TRecordList FCommitRecords;  // the batch whose commit runs
  TRecordList FPendingRecords; // the full batch sent and not yet ended
  TOneByOneExecutor FReplay;
  TUniBulkInsert FBulk;
  // The report: the rows rejected, their text and their numbers.
  int64_t FBase = 0;           // the first position of the half the batch fills
  int64_t FPendingCount = 0;   // rows of the batch waiting to be ended (0: none)
  int64_t FPendingFirst = 0;   // number of its first row
  int64_t FCount = 0;          // rows in the current batch
  int64_t FSent = 0;           // rows of the batch already sent in parts
  int64_t FPartSize = 0;       // rows per part
  int64_t FFirstRow = 0;       // number of the batch's first row
  bool FRowOpen = false;       // a row was started and not yet written
  int64_t FBatchBytes = 0;     // value bytes of the written rows of the batch
  int64_t FRowBytes = 0;       // value bytes of the open row
};
