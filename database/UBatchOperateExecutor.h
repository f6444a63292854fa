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
// its rows fails (found when its last row was written, before Write
// returns). Its commit opens the transaction of the next batch in the same
// statement and runs while the next batch is filled and sent, on a second
// session of the server (the pipeline's two lanes take turns); should the
// commit fail, the batch's rows are rejected with the next batch (or at
// Flush). With one session only, the next batch waits for the commit, and
// when it failed that batch, which had no transaction to run in, is written
// row by row.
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
  int64_t BufferedRows() const { return FCount; }

private:
  // Runs the first n rows as one batch; with TBulkCommit::Later its commit
  // runs while the next batch is filled.
  void ExecuteBatch(int64_t n, TBulkCommit commit);
  // Rejects, row by row, the rows of a batch that failed.
  void Replay(int64_t n);
  // Takes how the commit left to the pipeline went: its rows are rejected
  // when it failed.
  void CollectCommit();
  void Reject(const std::vector<std::string>& record, int64_t number, const std::string& message);
  // The open row alone is larger than a statement may be: it is rejected
  // (ERowsRejected) and its position freed.
  void RejectOversizeRow(int64_t row);
  // The rows a call rejects are reported together: the report starts
  // empty, and EndReport raises ERowsRejected when it names rows.
  void BeginReport();
  void EndReport();
  void NullPosition(int64_t position);
  void Bind(int64_t position, int column, std::string_view value);

  std::vector<TFieldType> FParamTypes;
  std::vector<TUniParam*> FParams;
  std::vector<int64_t> FParamUses;  // per column: the placeholders that send its value
  int64_t FNullRowBytes = 0;        // bytes of a row of nulls: one per placeholder
  TUniQuery FReplayQuery;
  TRecordList FRecords;
  TRecordList FCommitRecords;  // the batch whose commit runs
  TOneByOneExecutor FReplay;
  TUniBulkInsert FBulk;
  // The report: the rows rejected, their text and their numbers.
  std::vector<int64_t> FRejectedRows;
  std::string FBadRowsText;
  std::string FFailedNumbers;
  int64_t FCount = 0;          // rows in the current batch
  int64_t FSent = 0;           // rows of the batch already sent in parts
  int64_t FPartSize = 0;       // rows per part
  int64_t FFirstRow = 0;       // number of the batch's first row
  bool FRowOpen = false;       // a row was started and not yet written
  int64_t FBatchBytes = 0;     // value bytes of the written rows of the batch
  int64_t FRowBytes = 0;       // value bytes of the open row
};
